/* The .xlsx limits: what any reader and any rewriter of one zip entry must do at the least,
 * with the same zlib the workbook engine links.
 *
 *     bench_inflate FILE ENTRY               the .xlsx next's limit: ENTRY's deflated bytes
 *                                            inflated in a tight loop; prints the inflated size
 *     bench_inflate FILE ENTRY COPY LEVEL    the .xlsx mark's limit: FILE copied to COPY and
 *                                            flushed (fsync), then ENTRY inflated once and
 *                                            deflated once at zlib's LEVEL, on one core, chunk
 *                                            by chunk; prints the deflated size
 *
 * The file is mapped, as the engine maps it; the zip's central directory is read to find ENTRY
 * (zip64 archives are refused: the lists measured are far below 4 GiB). The inflated bytes are
 * counted, never kept, and nothing checks them beyond zlib itself (no CRC), so this is a floor.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

/* Large enough that zlib's per-call window upkeep is a small share of the work. */
enum { kPlain = 1 << 18, kPacked = 1 << 16 };

static unsigned u16(const unsigned char* p) { return p[0] | (unsigned)p[1] << 8; }
static uint32_t u32(const unsigned char* p) { return u16(p) | (uint32_t)u16(p + 2) << 16; }

/* Where ENTRY's deflated bytes lie in the archive; 0 when found. */
static int findEntry(const unsigned char* zip, size_t size, const char* entry, size_t* offset, size_t* packed) {
    if (size < 22) return -1;
    size_t end = size - 22;
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    while (u32(zip + end) != 0x06054b50u) {
        if (end == lowest) return -1;
        --end;
    }
    size_t at = u32(zip + end + 16);
    const size_t dirEnd = at + u32(zip + end + 12);
    const size_t nameLength = strlen(entry);
    if (dirEnd > end) return -1;
    while (at + 46 <= dirEnd && u32(zip + at) == 0x02014b50u) {
        const unsigned method = u16(zip + at + 10), n = u16(zip + at + 28);
        const size_t next = at + 46 + n + u16(zip + at + 30) + u16(zip + at + 32);
        if (next > dirEnd) return -1;
        if (n == nameLength && memcmp(zip + at + 46, entry, n) == 0) {
            const size_t local = u32(zip + at + 42);
            *packed = u32(zip + at + 20);
            if (method != Z_DEFLATED || *packed == 0xffffffffu || local + 30 > size || u32(zip + local) != 0x04034b50u)
                return -1;
            *offset = local + 30 + u16(zip + local + 26) + u16(zip + local + 28);
            return *offset + *packed <= size ? 0 : -1;
        }
        at = next;
    }
    return -1;
}

static int copyFlushed(const char* path, const unsigned char* bytes, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    const int ok = done == size && fsync(fd) == 0;
    return close(fd) == 0 && ok ? 0 : -1;
}

/* Inflates the raw deflate stream; with `def`, deflates each chunk again as it comes. Returns the
 * inflated size (or, with `def`, the deflated size), -1 on a broken stream. */
static long long inflateStream(const unsigned char* in, size_t size, z_stream* def) {
    static unsigned char plain[kPlain], packed[kPacked];
    z_stream inf;
    memset(&inf, 0, sizeof inf);
    if (inflateInit2(&inf, -MAX_WBITS) != Z_OK) return -1;
    inf.next_in = (unsigned char*)in;
    inf.avail_in = (uInt)size;
    long long out = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        inf.next_out = plain;
        inf.avail_out = kPlain;
        status = inflate(&inf, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&inf);
            return -1;
        }
        if (!def) {
            out += kPlain - inf.avail_out;
            continue;
        }
        def->next_in = plain;
        def->avail_in = kPlain - inf.avail_out;
        const int flush = status == Z_STREAM_END ? Z_FINISH : Z_NO_FLUSH;
        int d;
        do {
            def->next_out = packed;
            def->avail_out = kPacked;
            d = deflate(def, flush);
            out += kPacked - def->avail_out;
        } while (def->avail_out == 0 || (flush == Z_FINISH && d != Z_STREAM_END));
    }
    inflateEnd(&inf);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: bench_inflate FILE ENTRY [COPY LEVEL]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return 2;
    const size_t size = (size_t)st.st_size;
    const unsigned char* zip = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (zip == MAP_FAILED) return 2;
    size_t offset = 0, packed = 0;
    if (findEntry(zip, size, argv[2], &offset, &packed) != 0) {
        fprintf(stderr, "%s: no deflated entry %s\n", argv[1], argv[2]);
        return 2;
    }
    long long out;
    if (argc == 3) {
        out = inflateStream(zip + offset, packed, NULL);
    } else {
        if (copyFlushed(argv[3], zip, size) != 0) return 2;
        z_stream def;
        memset(&def, 0, sizeof def);
        if (deflateInit2(&def, atoi(argv[4]), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 2;
        out = inflateStream(zip + offset, packed, &def);
        deflateEnd(&def);
    }
    munmap((void*)zip, size);
    close(fd);
    if (out < 0) return 2;
    printf("%lld\n", out);
    return 0;
}
