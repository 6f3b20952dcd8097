/*
 * Spells each library call out as one tab-separated line stamped with the current time. The LogArg
 * factories turn every kind of argument into text beforehand, so record only has to join the
 * pieces. It adds the line to the text in memory and returns the same line, which leaves the file
 * write to its caller through appendToLogFile.
 */
#include "sim/callLog.h"

#include <cstdio>

#include "sim/stateFolder.h"
#include "sim/textEscape.h"

namespace sim {

LogArg LogArg::integer(int32_t value) { return LogArg(std::to_string(value)); }

LogArg LogArg::window(HWND window) {
    // Room for "0x", 16 hex digits and the terminator: 19 characters at most.
    char written[24];
    std::snprintf(written, sizeof written, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return LogArg(written);
}

LogArg LogArg::text(const char* text) { return LogArg(text ? quoteText(text) : "NULL"); }

LogArg LogArg::buffer() { return LogArg("buffer"); }

// Milliseconds since 1970 from the precise system clock, comparable across processes.
static int64_t unixTimeMs() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
    constexpr uint64_t unixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601
    // One millisecond is 10000 ticks: a clock 25000 ticks past the epoch gives 2.
    return static_cast<int64_t>((ticks.QuadPart - unixEpochTicks) / 10000);
}

std::string CallLog::record(std::string_view operation, std::initializer_list<LogArg> args) {
    std::string line = std::to_string(unixTimeMs());
    line += '\t';
    line += operation;
    for (const LogArg& arg : args) {
        line += '\t';
        line += arg.written();
    }
    line += '\n';
    text_ += line;
    return line;
}

void appendToLogFile(std::string_view line) { appendToFile(stateFilePath(L"usbdll-sim.log"), line); }

}  // namespace sim
