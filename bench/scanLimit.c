/* The .xls next's limit: the least a reader of the whole list must do, as a process of its own.
 * The file mapped, as the engine maps it, and each of its bytes read once: summed eight at a time,
 * as fast as a plain loop reads memory, so that the sum is all the work and the compiler keeps it.
 * Nothing parsed, nothing judged.
 *
 *     bench_scan FILE    prints the sum of the file's bytes
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) return 2;
    const size_t size = (size_t)st.st_size;
    const unsigned char* bytes = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return 2;
    /* Pairs of bytes summed in the four 16-bit lanes of a word, folded before a lane can carry. */
    const uint64_t low = 0x00ff00ff00ff00ffu;
    uint64_t sum = 0;
    size_t i = 0;
    while (i + 8 <= size) {
        uint64_t lanes = 0;
        for (int k = 0; k < 128 && i + 8 <= size; ++k, i += 8) {
            uint64_t word;
            memcpy(&word, bytes + i, 8);
            lanes += (word & low) + (word >> 8 & low);
        }
        sum += (lanes & 0xffff) + (lanes >> 16 & 0xffff) + (lanes >> 32 & 0xffff) + (lanes >> 48);
    }
    for (; i < size; ++i) sum += bytes[i];
    munmap((void*)bytes, size);
    close(fd);
    printf("%llu\n", (unsigned long long)sum);
    return 0;
}
