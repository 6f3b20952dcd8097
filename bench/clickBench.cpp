// One click's workbook work, as the console does it, as one process: the check and the mark
// prepared from one read, the mark committed, the next free serial read.
//
//     bench_click FILE SERIAL    prints the next free serial
#include <cstdio>
#include <string>

#include "workbook/serialBook.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    try {
        const serials::WorkbookLock lock(argv[1]);
        serials::PreparedMark mark = serials::prepareMark(argv[1], argv[2]);
        if (mark.status() != serials::SerialStatus::Free) return 1;
        mark.commit();
        const auto next = serials::SerialSheet::read(argv[1]).firstFree();
        std::printf("%s\n", next ? next->c_str() : "");
        return 0;
    } catch (const serials::WorkbookError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
