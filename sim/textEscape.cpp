/*
 * Turns bytes into a quoted, printable text and back, each direction in one pass without shared
 * state; the reader also takes lower-case hex digits, which the writer does not produce.
 */
#include "sim/textEscape.h"

#include <cstdio>

namespace sim {

std::string quoteText(std::string_view bytes, HighBytes high) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up compare as 128 to 255 and not as negative numbers.
    for (unsigned char c : bytes) {
        bool plain = (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && high == HighBytes::Keep);
        if (plain && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> unquoteText(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    std::string_view inner = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            out += inner[i];
            continue;
        }
        // An escape is four characters long: \x4 ends too early and is refused, while \x41 gives 4
        // * 16 + 1 = 65.
        if (i + 3 >= inner.size() || inner[i + 1] != 'x') return std::nullopt;
        int hi = hexValue(inner[i + 2]), lo = hexValue(inner[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return out;
}

}  // namespace sim
