// One click's work on a workbook, as the console does it, as one process: the check and the mark
// prepared from one read, the mark committed, the serial written into an instant phone and read
// back, the next free serial read and the serials left counted.
//
//     bench_click FILE SERIAL    prints the next free serial and the serials left
#include <cstdio>
#include <string>

#include "bench/instantPhone.h"
#include "serials/writeSerial.h"
#include "workbook/workbookQuery.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    WorkbookQuery list;
    list.SetConnection(argv[1]);
    InstantPhone phone;
    const serials::WriteResult written = serials::writeSerial(list, phone, argv[2]);
    if (written.outcome != serials::WriteOutcome::Written || written.readBack != serials::ReadBack::Equal) {
        std::fprintf(stderr, "%s\n", written.error.c_str());
        return written.outcome == serials::WriteOutcome::Burned ? 1 : 2;
    }
    try {
        const auto next = list.nextFree();
        const auto left = list.freeCount();
        std::printf("%s\n%zu\n", next ? next->c_str() : "", left.value_or(0));
        return 0;
    } catch (const serials::SerialListError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
