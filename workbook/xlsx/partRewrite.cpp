#include "workbook/xlsx/partRewrite.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <string_view>

namespace xlsx {
namespace {

class Deflater {
public:
    Deflater() {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        out_.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::string_view slice = bytes.substr(0, 1 << 16);  // zlib counts in uInt
            bytes.remove_prefix(slice.size());
            out_.crc = static_cast<std::uint32_t>(
                crc32(out_.crc, reinterpret_cast<const Bytef*>(slice.data()), static_cast<uInt>(slice.size())));
            out_.size += slice.size();
            z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(slice.data()));
            z_.avail_in = static_cast<uInt>(slice.size());
            run(Z_NO_FLUSH);
        }
    }
    DeflatedPart finish() {
        run(Z_FINISH);
        return std::move(out_);
    }

private:
    void run(int flush) {
        char buffer[1 << 14];
        int status;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            status = deflate(&z_, flush);
            out_.data.append(buffer, sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    z_stream z_{};
    DeflatedPart out_;
};

}  // namespace

DeflatedPart deflateEdited(ByteSource& part, const std::vector<PartEdit>& edits) {
    Deflater out;
    std::size_t next = 0;      // the next edit
    bool written = false;      // its text is out
    std::uint64_t offset = 0;  // of the chunk
    for (std::string_view chunk; !(chunk = part.more()).empty(); offset += chunk.size()) {
        const std::uint64_t end = offset + chunk.size();
        for (std::uint64_t at = offset; at < end;) {
            if (next < edits.size() && edits[next].begin <= at) {
                if (!written) out.write(edits[next].text);
                written = true;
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
        written = false;
    }
    return out.finish();
}

}  // namespace xlsx
