/*
 * Turns a cell's value into plain text and decodes the packed four-byte RK form of a number.
 * plainText chooses by kind and hands numbers to plainNumber, which writes whole numbers directly
 * and places the decimal point of the others by hand. No state is kept between calls.
 */
#include "serials/cellValue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    // Whole numbers of up to 15 digits, most serials and every usual flag, need no rounding.
    if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(n)).ptr;
        return std::string(digits, end);
    }
    // 15 significant digits in scientific form, then the decimal point moved into place.
    char buffer[40];
    // One digit before the point and 14 after it make the 15: 0.00123 becomes
    // 1.23000000000000e-03.
    std::snprintf(buffer, sizeof buffer, "%.14e", n);
    const char* e = std::strchr(buffer, 'e');
    const int exponent = std::atoi(e + 1);
    std::string digits;
    for (const char* p = buffer; p < e; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
    }
    std::string out = n < 0 ? "-" : "";
    // For 0.00123 the exponent is -3, so two zeros go between the point and the digits.
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
        out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
               digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    // Zeros are cut only after a point; 1e15 has none and must keep its own.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

double rkValue(std::uint32_t rk) {
    double value;
    // Bit 1 marks a signed integer in the upper 30 bits; otherwise these are the top 30 bits of a
    // double whose other bits are zero. Bit 0 divides either by 100: 1003 is 250 with both bits
    // set, so 2.5.
    if (rk & 0x02) {
        value = static_cast<std::int32_t>(rk) >> 2;
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

}  // namespace serials
