/*
 * Scans the text once from left to right, blanks, sign, base mark, then digits, and gives nullopt
 * at the first character that does not fit, a trailing blank included.
 */
#include "commands/wholeNumber.h"

#include <string>

namespace {

std::optional<int32_t> parse(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == L' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    unsigned base = 10;
    if (i < text.size() && text[i] == L'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    // A sign or base mark with no digits after it, such as "-" or "$", is no number.
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        unsigned digit;
        if (c >= U'0' && c <= U'9')
            digit = c - U'0';
        else if (base == 16 && c >= U'a' && c <= U'f')
            digit = c - U'a' + 10;
        else if (base == 16 && c >= U'A' && c <= U'F')
            digit = c - U'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Stopping just above 2^32 keeps a long run of digits from overflowing the 64-bit value.
        if (value > int64_t{1} << 32) return std::nullopt;
    }
    // Hexadecimal spells the 32-bit pattern ($FFFFFFFF is -1); decimal must fit the range.
    if (base == 16) {
        if (value > 0xFFFFFFFFLL) return std::nullopt;
        auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        // Negated as unsigned, which wraps: -$80000000 gives INT32_MIN, where a signed negation
        // would overflow.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    // Negated before the range check, so -2147483648 passes and 2147483648 does not.
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> parseWholeNumber(std::wstring_view text) { return parse(text); }
