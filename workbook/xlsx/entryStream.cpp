#include "workbook/xlsx/entryStream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipBytes.h"

namespace xlsx {
namespace {

constexpr std::size_t kChunk = 1 << 16;
// Four chunks of 32 KiB ahead (as fast as larger ones, in less memory): once they are full, the
// thread ahead waits until the reader is done with two of them, so that it is woken once every
// other chunk rather than at each.
constexpr std::size_t kChunksAhead = 4, kRefill = kChunksAhead / 2, kChunkAhead = 1 << 15;
constexpr std::uint64_t kMiB = 1 << 20;

// Far beyond any list a station works from, small enough that a crafted entry costs seconds.
struct Limit {
    PartKind kind;
    std::uint64_t mib;
};
constexpr Limit kLimits[] = {{PartKind::Small, 16}, {PartKind::SharedStrings, 256}, {PartKind::Sheet, 1024}};

}  // namespace

std::uint64_t inflateLimit(PartKind kind) {
    // Every PartKind needs its row in kLimits: the search result is dereferenced without a test
    // for the end.
    return std::find_if(std::begin(kLimits), std::end(kLimits), [&](const Limit& l) { return l.kind == kind; })->mib *
           kMiB;
}

struct EntryStream::Inflater {
    z_stream z{};
    Inflater() {
        // Negative window bits select raw deflate, as zip entries hold it: there is no zlib header
        // or trailer, so the CRC is computed in more().
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&z); }
};

// A sheet's chunks made on a thread of their own, up to kChunksAhead ahead of the reader: each in a
// slot of its own, the one handed out last held until the reader asks again. A fault ends the run,
// and the reader meets it after the chunks before it, as it would inflating them itself.
struct EntryStream::Ahead {
    struct Slot {
        std::string buffer;
        std::string_view chunk;
        std::exception_ptr failure;
    };

    explicit Ahead(EntryStream& stream) : thread([this, &stream] { run(stream); }) {}
    ~Ahead() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run(EntryStream& stream) {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (made - released == kChunksAhead) {
                    producerWaits = true;
                    changed.wait(lock, [&] { return stopping || made - released <= kChunksAhead - kRefill; });
                    producerWaits = false;
                }
                if (stopping) return;
            }
            Slot& slot = slots[made % kChunksAhead];
            bool last = false;
            try {
                slot.chunk = stream.produce(slot.buffer, kChunkAhead);
                last = slot.chunk.empty();
            } catch (...) {
                slot.failure = std::current_exception();
                last = true;
            }
            bool wake;
            {
                const std::lock_guard lock(mutex);
                ++made;
                wake = readerWaits;
            }
            if (wake) changed.notify_all();
            if (last) return;
        }
    }

    std::string_view take() {
        if (failure) std::rethrow_exception(failure);
        if (ended) return {};
        std::size_t at;
        {
            std::unique_lock lock(mutex);
            released = taken;  // the chunk handed out before is done with
            if (producerWaits && made - released <= kChunksAhead - kRefill) changed.notify_all();
            readerWaits = true;
            changed.wait(lock, [&] { return made > taken; });
            readerWaits = false;
            at = taken++ % kChunksAhead;
        }
        const Slot& slot = slots[at];
        if (slot.failure) std::rethrow_exception(failure = slot.failure);
        ended = slot.chunk.empty();
        return slot.chunk;
    }

    Slot slots[kChunksAhead];
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t made = 0, taken = 0, released = 0;  // slots counted from the first
    bool stopping = false;
    bool producerWaits = false, readerWaits = false;  // a side is woken only when it waits
    // The reader's own: the fault it met, or the end.
    std::exception_ptr failure;
    bool ended = false;
    std::thread thread;  // last: it starts once the rest is made
};

EntryStream::EntryStream(const ZipArchive& zip, const ZipEntry& entry, PartKind kind)
    : entry_(entry), in_(zip.data(entry)) {
    if (entry.flags & kEncryptedFlag) throw BadXlsx(texts::encrypted);
    if (entry.method != zipMethod::stored && entry.method != zipMethod::deflated)
        throw BadXlsx(texts::unsupportedMethod(entry.name, entry.method));
    const std::uint64_t limit = inflateLimit(kind);
    if (entry.size > limit) throw BadXlsx(texts::tooLarge(entry.name, limit / kMiB));
    if (entry.method == zipMethod::deflated) inflater_ = std::make_unique<Inflater>();
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    // Only a sheet is long enough to gain from a thread; with one core, it is inflated as read.
    if (inflater_ && kind == PartKind::Sheet && std::thread::hardware_concurrency() > 1) {
        try {
            ahead_ = std::make_unique<Ahead>(*this);
        } catch (const std::system_error&) {
        }
    }
}

// Defined here, where Inflater is complete, since the unique_ptr must be able to delete it.
EntryStream::~EntryStream() = default;

// A stream that failed fails alike from then on: what follows a fault says nothing new.
void EntryStream::fail(std::string text) {
    failure_ = std::move(text);
    throw BadXlsx(*failure_);
}

std::string_view EntryStream::more() {
    const std::string_view out = ahead_ ? ahead_->take() : produce(buffer_, kChunk);
    handed_ += out.size();
    return out;
}

std::string_view EntryStream::produce(std::string& buffer, std::size_t size) {
    if (failure_) throw BadXlsx(*failure_);
    if (done_) return {};
    std::string_view out;
    if (!inflater_) {
        out = in_.substr(0, size);
        in_.remove_prefix(out.size());
    } else {
        buffer.resize(size);
        z_stream& z = inflater_->z;
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        int status = Z_OK;
        while (z.avail_out > 0 && status != Z_STREAM_END) {
            // zlib counts in uInt: the input goes in in slices.
            const std::size_t slice = std::min<std::size_t>(in_.size(), kChunk);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in_.data()));
            z.avail_in = static_cast<uInt>(slice);
            status = inflate(&z, Z_NO_FLUSH);
            in_.remove_prefix(slice - z.avail_in);
            if (status == Z_BUF_ERROR && in_.empty()) fail(texts::entryDamaged(entry_.name, "的数据被截断"));
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                fail(texts::entryDamaged(entry_.name, "的压缩数据无效"));
        }
        out = std::string_view(buffer.data(), buffer.size() - z.avail_out);
        if (status == Z_STREAM_END && !in_.empty()) fail(texts::entryDamaged(entry_.name, "的压缩数据后有多余的字节"));
        if (status == Z_STREAM_END && out.empty()) return finish();
    }
    if (out.empty()) return finish();
    // More than the directory states is refused as it comes: a bomb never gets further.
    if (entry_.size - out_ < out.size()) fail(texts::entryDamaged(entry_.name, "解压后比目录所记的更长"));
    out_ += out.size();
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    return out;
}

std::string_view EntryStream::finish() {
    done_ = true;
    // The size is compared first, so a short stream is reported as truncated and not as a CRC
    // mismatch.
    if (out_ != entry_.size) fail(texts::entryDamaged(entry_.name, "的数据被截断"));
    if (crc_ != entry_.crc) fail(texts::crcMismatch(entry_.name));
    return {};
}

void EntryStream::drain() {
    while (!more().empty()) {}
}

std::string readEntry(const ZipArchive& zip, const ZipEntry& entry, PartKind kind) {
    EntryStream stream(zip, entry, kind);
    std::string out;
    for (std::string_view chunk; !(chunk = stream.more()).empty();) out += chunk;
    return out;
}

}  // namespace xlsx
