/*
 * Copies a part's bytes into a parallel deflate while swapping the given spans for new text.
 * deflateEdited walks the chunks once, with offsets counted over the whole part, and BlockDeflater
 * compresses the blocks. The edits have to be sorted by position, as the walk looks only at the
 * next one.
 */
#include "workbook/xlsx/partRewrite.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "workbook/xlsx/parallelDeflate.h"

namespace xlsx {
namespace {

// One block at the mark's level, raw deflate; a worker's state is reset for each block rather
// than made anew.
class BlockDeflater final : public BlockDeflate {
public:
    BlockDeflater() {
        // Negative window bits ask for raw deflate, without zlib's header and checksum, which is
        // what a zip entry holds.
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~BlockDeflater() override { deflateEnd(&z_); }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    void deflateBlock(std::string_view window, std::string_view block, bool last, std::string& out) override {
        check(deflateReset(&z_));
        // The reset dropped all history, so the window has to be given again before the block's
        // first deflate call.
        if (!window.empty())
            check(deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(window.data()),
                                       static_cast<uInt>(window.size())));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        z_.avail_in = static_cast<uInt>(block.size());  // a block is far below uInt's range
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        char buffer[1 << 14];
        int status;
        // A full buffer can mean more output is waiting, so deflate is called again with the same
        // flush until it leaves room.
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

}  // namespace

DeflatedPart deflateEdited(ByteSource& part, const std::vector<PartEdit>& edits) {
    ParallelDeflate out([] { return std::make_unique<BlockDeflater>(); });
    std::size_t next = 0;      // the next edit
    bool written = false;      // its text is out
    std::uint64_t offset = 0;  // of the chunk
    for (std::string_view chunk; !(chunk = part.more()).empty(); offset += chunk.size()) {
        const std::uint64_t end = offset + chunk.size();
        for (std::uint64_t at = offset; at < end;) {
            if (next < edits.size() && edits[next].begin <= at) {
                if (!written) out.write(edits[next].text);
                written = true;
                // Skips the replaced bytes as far as this chunk goes. Replacing 10 to 14 with
                // chunks split at 12: the text goes out at 10, the skip stops at 12, and the next
                // chunk goes on to 14 with `written` still set. An insertion skips nothing.
                at = std::max(at, std::min(edits[next].end, end));
                if (at >= edits[next].end) {
                    ++next;
                    written = false;
                }
                continue;
            }
            const std::uint64_t stop = next < edits.size() ? std::min(edits[next].begin, end) : end;
            out.write(chunk.substr(static_cast<std::size_t>(at - offset), static_cast<std::size_t>(stop - at)));
            at = stop;
        }
    }
    for (; next < edits.size(); ++next) {  // at the very end
        if (!written) out.write(edits[next].text);
        // Only the first edit left can have had its text written already.
        written = false;
    }
    return out.finish();
}

}  // namespace xlsx
