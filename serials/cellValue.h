// A cell's value as the workbook stores it, and its plain text.
#pragma once

#include <cstdint>
#include <string>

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
// A number without exponent: whole numbers up to 15 digits exactly ("1001"), others rounded
// to 15 significant digits as the spreadsheet shows them, trailing zeros dropped ("0.1", "-2.5").
std::string plainNumber(double n);
// The value of an RK number.
double rkValue(std::uint32_t rk);

}  // namespace serials
