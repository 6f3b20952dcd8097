#include "workbook/xlsx/parallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "workbook/xlsx/xlsxTexts.h"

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

// Deflates one block at the mark's level, raw deflate: `window` (at most kDeflateWindow bytes,
// empty for the first block) is the input just before it, which it may refer to; `last` ends the
// stream, otherwise the output ends on a byte boundary with the stream left open. Each worker holds
// its own, reset for each block rather than made anew.
class BlockDeflater {
public:
    BlockDeflater() {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~BlockDeflater() { deflateEnd(&z_); }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    void deflateBlock(std::string_view window, std::string_view block, bool last, std::string& out) {
        check(deflateReset(&z_));
        if (!window.empty())
            check(deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(window.data()),
                                       static_cast<uInt>(window.size())));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        z_.avail_in = static_cast<uInt>(block.size());  // a block is far below uInt's range
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        char buffer[1 << 14];
        int status;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            status = deflate(&z_, flush);
            check(status);
            out.append(buffer, sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (last && status != Z_STREAM_END));
    }

private:
    // Z_STREAM_ERROR is a misused stream: thrown rather than looped on.
    static void check(int status) {
        if (status == Z_STREAM_ERROR) throw std::logic_error("deflate: stream state inconsistent");
    }

    z_stream z_{};
};

// Inflates a block's output from the window it was deflated with and compares it with the block's
// input: the written bytes are checked against what was fed to the deflater, as they are made. A
// block that does not end the stream must leave it between blocks on a byte boundary, as the next
// block takes it up: the two bytes of an empty final block put after it must then end the stream,
// with nothing more inflated. Each worker holds its own.
class BlockCheck {
public:
    BlockCheck() {
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~BlockCheck() { inflateEnd(&z_); }
    BlockCheck(const BlockCheck&) = delete;
    BlockCheck& operator=(const BlockCheck&) = delete;

    bool inflatesTo(std::string_view window, std::string_view block, bool last, std::string_view output) {
        if (inflateReset(&z_) != Z_OK) return false;
        if (!window.empty() && inflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(window.data()),
                                                    static_cast<uInt>(window.size())) != Z_OK)
            return false;
        std::string in(output);
        if (!last) in.append("\x03\x00", 2);
        z_.next_in = reinterpret_cast<Bytef*>(in.data());
        z_.avail_in = static_cast<uInt>(in.size());
        std::size_t matched = 0;
        for (;;) {
            char buffer[1 << 14];
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            const int status = inflate(&z_, Z_NO_FLUSH);
            const std::size_t made = sizeof buffer - z_.avail_out;
            if (block.size() - matched < made || std::memcmp(block.data() + matched, buffer, made) != 0) return false;
            matched += made;
            if (status == Z_STREAM_END) return matched == block.size() && z_.avail_in == 0;
            if (status != Z_OK) return false;
        }
    }

private:
    z_stream z_{};
};

// What a worker holds: its deflate and its check.
struct BlockWorker {
    BlockDeflater deflater;
    BlockCheck check;
};

// The blocks handed to the workers in order and their output collected in the same order.
class ParallelDeflate {
public:
    ParallelDeflate();
    // Stops the workers and waits for them: a stream given up (its source threw) leaves nothing
    // running.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void write(std::string_view bytes);
    // The whole stream, its CRC-32 and size. Rethrows what a block's deflate threw.
    DeflatedPart finish();

private:
    struct Job {
        std::string window, input, output;
        bool last = false;
        std::uint32_t crc = 0;
        bool done = false;
        std::exception_ptr failure;
    };

    void submit(bool last);
    void collectOldest();
    void work(BlockWorker& worker);
    static void run(BlockWorker& worker, Job& job);
    void stop() noexcept;

    std::string block_;   // input not yet handed out, up to a block
    std::string window_;  // the input's last kDeflateWindow bytes before block_
    DeflatedPart out_;

    std::string before_;  // the input's last kDeflateWindow bytes before the block collected next

    std::unique_ptr<BlockWorker> inline_;             // with no workers
    std::deque<std::unique_ptr<Job>> inFlight_;  // in the stream's order; the oldest is collected first
    std::size_t maxInFlight_ = 0;
    std::mutex mutex_;
    std::condition_variable queued_, done_;
    std::deque<Job*> queue_;  // not yet taken by a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

static_assert(kDeflateBlock >= kDeflateWindow, "a block's window lies in the block before it");

ParallelDeflate::ParallelDeflate() {
    out_.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    block_.reserve(kDeflateBlock);
    const unsigned count = workerCount();
    workers_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            auto worker = std::make_unique<BlockWorker>();
            try {
                workers_.emplace_back([this, w = std::move(worker)] { work(*w); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones running will do
            }
        }
        if (workers_.empty()) inline_ = std::make_unique<BlockWorker>();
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
    // Each block was checked from its window: the windows must be the input before each block,
    // and the blocks joined in the input's order, for the joined stream to inflate to the input.
    if (job.window != before_) throw MarkMismatch("deflate: a block's window is not the input before it");
    if (!job.last) before_.assign(job.input, job.input.size() - kDeflateWindow, kDeflateWindow);
    out_.data += job.output;
    out_.crc = static_cast<std::uint32_t>(crc32_combine(out_.crc, job.crc, static_cast<z_off_t>(job.input.size())));
    out_.size += job.input.size();
    inFlight_.pop_front();
}

void ParallelDeflate::work(BlockWorker& worker) {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;  // what is still queued belongs to a stream given up
            job = queue_.front();
            queue_.pop_front();
        }
        run(worker, *job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
        }
        done_.notify_one();
    }
}

void ParallelDeflate::run(BlockWorker& worker, Job& job) {
    try {
        job.crc = crcOf(job.input);
        worker.deflater.deflateBlock(job.window, job.input, job.last, job.output);
        if (!worker.check.inflatesTo(job.window, job.input, job.last, job.output))
            throw MarkMismatch("deflate: a block does not inflate to its input");
    } catch (...) {
        job.failure = std::current_exception();  // thrown where the output is collected
    }
}

DeflatedPart deflatePart(ByteSource& part) {
    ParallelDeflate out;
    for (std::string_view chunk; !(chunk = part.more()).empty();) out.write(chunk);
    return out.finish();
}

}  // namespace xlsx
