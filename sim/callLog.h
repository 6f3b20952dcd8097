// The record of every library call: one line per call,
//   <unix-time-ms> TAB <operation> [TAB <argument>]... LF
// integers in decimal, window handles as 0x-hex, texts quoted with every byte outside
// 0x20..0x7E (and the quote and backslash) as \xHH, a null text as NULL, an output buffer as
// `buffer`. Kept in memory for this process and appended to usbdll-sim.log in the state folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sim {

class LogArg {
public:
    static LogArg integer(int32_t value);
    static LogArg window(HWND window);
    static LogArg text(const char* text);  // null allowed
    static LogArg buffer();
    const std::string& written() const { return written_; }

private:
    explicit LogArg(std::string written) : written_(std::move(written)) {}
    std::string written_;
};

class CallLog {
public:
    // Adds the call, stamped now, to the log in memory and answers its line for the log file.
    std::string record(std::string_view operation, std::initializer_list<LogArg> args);
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// Appends a line to usbdll-sim.log; a log that cannot be written (read-only folder) must not
// change what the phone answers, so a failure is ignored.
void appendToLogFile(std::string_view line);

}  // namespace sim
