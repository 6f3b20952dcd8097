#include "sim/readableLog.h"

#include <cstdio>
#include <string>

#include "sim/stateFolder.h"

namespace sim {
namespace {

void appendReadable(const SYSTEMTIME& at, std::string_view text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u  ", at.wYear, at.wMonth, at.wDay, at.wHour,
                  at.wMinute, at.wSecond, at.wMilliseconds);
    std::string line = stamp;
    line += text;
    line += '\n';
    appendToFile(stateFilePath(L"usbdll-sim-events.log"), line);
}

}  // namespace

SYSTEMTIME localNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

void logReadableCall(const SYSTEMTIME& at, std::string_view operation, std::initializer_list<LogArg> args,
                     int32_t result) {
    std::string text(operation);
    text += '(';
    bool first = true;
    for (const LogArg& arg : args) {
        if (!first) text += ", ";
        first = false;
        text += arg.written();
    }
    text += ") = " + std::to_string(result);
    appendReadable(at, text);
}

void logPanelEvent(std::string_view what) { appendReadable(localNow(), "panel: " + std::string(what)); }

}  // namespace sim
