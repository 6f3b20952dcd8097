// A cell's value as the workbook stores it, and its plain text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serials {

enum class ValueKind : std::uint8_t { Empty, Number, Text, Bool, Error };

struct CellValue {
    ValueKind kind = ValueKind::Empty;
    double number = 0;  // Number; Bool: 1 or 0
    std::string text;   // Text
};

// Whether the cell counts as empty: no value, an error, or an empty text.
bool isEmpty(const CellValue& v);
// The value as text: texts as stored, numbers in their plain form, TRUE or FALSE; "" when empty.
std::string plainText(const CellValue& v);
// A number as its exact value, never with an exponent: whole numbers up to 2^53 as their digits
// ("1001"), any other number as the shortest plain text that reads back as the same number
// ("0.1", "-2.5", "1.0000000000000002", "100000000000000000000"). One text names one number.
std::string plainNumber(double n);
// The finite number whose plain form is exactly `text` ("1001"; never for "1001.0" or "1e3"): the
// number a number cell holds when its text is `text`. None for any other text.
std::optional<double> numberNamed(std::string_view text);
// The value of an RK number.
double rkValue(std::uint32_t rk);

}  // namespace serials
