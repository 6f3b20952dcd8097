#include "workbook/xlsx/parallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace xlsx {
namespace {

// More would gain little on an operator's PC and hold more blocks in memory.
unsigned workerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores, 4u);
}

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

static_assert(kDeflateBlock >= kDeflateWindow, "a block's window lies in the block before it");

ParallelDeflate::ParallelDeflate(const MakeBlockDeflate& make) {
    out_.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    block_.reserve(kDeflateBlock);
    const unsigned count = workerCount();
    workers_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            std::unique_ptr<BlockDeflate> deflater = make();
            try {
                workers_.emplace_back([this, d = std::move(deflater)] { work(*d); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones running will do
            }
        }
        if (workers_.empty()) inline_ = make();
    } catch (...) {
        stop();  // no destructor runs for a half-made deflate
        throw;
    }
    // Each worker busy and as many blocks waiting for the next to be free.
    maxInFlight_ = 2 * workers_.size();
}

ParallelDeflate::~ParallelDeflate() { stop(); }

void ParallelDeflate::stop() noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void ParallelDeflate::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // A full block goes only when more input follows: the stream's last block ends it.
        if (block_.size() == kDeflateBlock) submit(false);
        const std::size_t take = std::min(bytes.size(), kDeflateBlock - block_.size());
        block_.append(bytes.data(), take);
        bytes.remove_prefix(take);
    }
}

DeflatedPart ParallelDeflate::finish() {
    submit(true);
    while (!inFlight_.empty()) collectOldest();
    return std::move(out_);
}

void ParallelDeflate::submit(bool last) {
    auto job = std::make_unique<Job>();
    job->last = last;
    job->window = std::move(window_);
    if (!last) window_.assign(block_, block_.size() - kDeflateWindow, kDeflateWindow);
    job->input = std::exchange(block_, {});
    block_.reserve(kDeflateBlock);
    if (inline_) {
        run(*inline_, *job);
        inFlight_.push_back(std::move(job));
        collectOldest();
        return;
    }
    if (inFlight_.size() >= maxInFlight_) collectOldest();
    Job& queued = *job;
    inFlight_.push_back(std::move(job));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&queued);
    }
    queued_.notify_one();
}

void ParallelDeflate::collectOldest() {
    Job& job = *inFlight_.front();
    if (!inline_) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return job.done; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
    out_.data += job.output;
    out_.crc = static_cast<std::uint32_t>(crc32_combine(out_.crc, job.crc, static_cast<z_off_t>(job.input.size())));
    out_.size += job.input.size();
    inFlight_.pop_front();
}

void ParallelDeflate::work(BlockDeflate& deflater) {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;  // what is still queued belongs to a stream given up
            job = queue_.front();
            queue_.pop_front();
        }
        run(deflater, *job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
        }
        done_.notify_one();
    }
}

void ParallelDeflate::run(BlockDeflate& deflater, Job& job) {
    try {
        job.crc = crcOf(job.input);
        deflater.deflateBlock(job.window, job.input, job.last, job.output);
    } catch (...) {
        job.failure = std::current_exception();  // thrown where the output is collected
    }
}

}  // namespace xlsx
