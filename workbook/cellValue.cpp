#include "workbook/cellValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace serials {

bool isEmpty(const CellValue& v) {
    return v.kind == ValueKind::Empty || v.kind == ValueKind::Error || (v.kind == ValueKind::Text && v.text.empty());
}

std::string plainText(const CellValue& v) {
    switch (v.kind) {
    case ValueKind::Number: return plainNumber(v.number);
    case ValueKind::Text: return v.text;
    case ValueKind::Bool: return v.number != 0 ? "TRUE" : "FALSE";
    default: return "";
    }
}

std::string plainNumber(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    char digits[400];  // the longest plain form: a sign, "0.", 323 zeros and 17 digits
    // Whole numbers a double holds exactly, every serial and flag written as a number: their digits.
    if (std::fabs(n) <= 9007199254740992.0 && n == std::trunc(n)) {
        return std::string(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(n)).ptr);
    }
    // Otherwise the shortest plain text that reads back as the same number, never an exponent.
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n, std::chars_format::fixed).ptr);
}

std::optional<double> numberNamed(std::string_view text) {
    double n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(n) || plainNumber(n) != text)
        return std::nullopt;
    return n;
}

double rkValue(std::uint32_t rk) {
    double value;
    if (rk & 0x02) {
        value = static_cast<std::int32_t>(rk) >> 2;
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

}  // namespace serials
