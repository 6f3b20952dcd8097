// The XML of a flag cell set to 1. As in a .xls, the flag keeps the kind its cell held: a number
// stays a number, a text a text; an empty cell, a truth value or an error takes the kind most of
// the column's flags hold. The type, the value and an inline string are written together (a "1"
// left under t="s" would name shared string 1), the cell's other attributes (its reference r,
// its style s) kept; a text flag names the shared string "1" when there is one, else is an
// inline string, so the shared strings stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/xlsx/listWalk.h"

namespace xlsx {

struct FlagColumn {
    std::uint32_t col = 0;
    bool texts = false;                      // most of its flags are texts
    std::optional<std::uint32_t> sharedOne;  // the shared string "1"
};

// The new cell for `row`'s flag. A row without a flag cell gets one, with the style `style`
// (raw, none when empty).
std::string markedFlagCell(const SheetRow& row, const FlagColumn& column, std::string_view style);
// The column's name in a cell reference: 0 -> "A", 27 -> "AB".
std::string columnName(std::uint32_t col);

}  // namespace xlsx
