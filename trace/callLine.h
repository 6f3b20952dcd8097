// One library call as a line of the event log:
//   → StartDial(0, "9") = 0
//   → Flash(0, 3 (600ms)) = 0  (1.52 ms)
//   → GetSerialNo(0, buffer → "SN1001") = 0
// Arguments as the library gets them: integers in decimal (the leading 0 too), window handles
// in hex, duration codes with their length, texts decoded from the ANSI code page and quoted.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace trace {

class CallArg {
public:
    static CallArg integer(std::int64_t value) { return {Kind::Integer, value, nullptr}; }
    static CallArg code(std::int64_t value) { return {Kind::Code, value, nullptr}; }  // a duration code
    static CallArg window(std::uintptr_t handle) { return {Kind::Window, static_cast<std::int64_t>(handle), nullptr}; }
    static CallArg text(const char* text) { return {Kind::Text, 0, text}; }  // null allowed
    // A buffer the library fills: shown with what it holds after the call (up to its first
    // zero within `capacity` bytes).
    static CallArg filled(const char* buffer, std::size_t capacity) {
        return {Kind::Filled, static_cast<std::int64_t>(capacity), buffer};
    }

    std::string describe(unsigned codePage) const;

private:
    enum class Kind { Integer, Code, Window, Text, Filled };
    CallArg(Kind kind, std::int64_t value, const char* text) : kind_(kind), value_(value), text_(text) {}
    Kind kind_;
    std::int64_t value_;
    const char* text_;
};

// "Op(a, b)"
std::string callText(std::string_view operation, std::initializer_list<CallArg> args, unsigned codePage);
// The duration, when it is worth showing: over 1 ms. Appended to a line.
std::string durationText(double milliseconds);

// The whole line of an operation: "→ Op(a, b) = result" with its duration.
std::string callLine(std::string_view operation, std::initializer_list<CallArg> args, std::int32_t result,
                     double milliseconds, unsigned codePage);
// A pause: "→ Sleep(200)  (200.31 ms)".
std::string sleepLine(unsigned requestedMs, double milliseconds);
// An operation called by name: "→ OffHookCtrl(0) by name = called", or why it was not.
enum class ByNameOutcome { Called, LibraryNotFound, FunctionNotFound };
std::string byNameLine(std::string_view name, ByNameOutcome outcome, double milliseconds);

}  // namespace trace
