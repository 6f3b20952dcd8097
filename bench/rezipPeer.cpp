// The .xlsx mark's peer: the least any rewrite of one sheet part must do. The file copied and
// flushed to disk, and the sheet part's deflated bytes inflated and deflated again at the mark's
// level (the output counted, not kept).
//
//     bench_rezip FILE COPY OFFSET SIZE LEVEL    prints the deflated size
// OFFSET and SIZE: where the sheet part's raw deflate data lies in FILE; LEVEL: zlib's level.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool writeFlushed(const char* path, const std::string& bytes) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Chunk by chunk, as the mark streams the part, so neither side holds it inflated.
long long reDeflate(const unsigned char* in, std::size_t size, int level) {
    z_stream inf{}, def{};
    if (inflateInit2(&inf, -MAX_WBITS) != Z_OK) return -1;
    if (deflateInit2(&def, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
    unsigned char plain[1 << 16], packed[1 << 14];
    long long out = 0;
    inf.next_in = const_cast<unsigned char*>(in);
    inf.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        inf.next_out = plain;
        inf.avail_out = sizeof plain;
        status = inflate(&inf, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) return -1;
        def.next_in = plain;
        def.avail_in = static_cast<uInt>(sizeof plain - inf.avail_out);
        const int flush = status == Z_STREAM_END ? Z_FINISH : Z_NO_FLUSH;
        int d;
        do {
            def.next_out = packed;
            def.avail_out = sizeof packed;
            d = deflate(&def, flush);
            out += static_cast<long long>(sizeof packed - def.avail_out);
        } while (def.avail_out == 0 || (flush == Z_FINISH && d != Z_STREAM_END));
    }
    inflateEnd(&inf);
    deflateEnd(&def);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 2;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t offset = std::strtoull(argv[3], nullptr, 10), size = std::strtoull(argv[4], nullptr, 10);
    if (offset > bytes.size() || size > bytes.size() - offset) return 2;
    if (!writeFlushed(argv[2], bytes)) return 2;
    const long long deflated =
        reDeflate(reinterpret_cast<const unsigned char*>(bytes.data()) + offset, size, std::atoi(argv[5]));
    if (deflated < 0) return 2;
    std::printf("%lld\n", deflated);
    return 0;
}
