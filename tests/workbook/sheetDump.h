// Every cell of one sheet of a workbook, as the engine reads it: for tests that look at cells
// besides the serial list's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

struct DumpedCell {
    std::uint16_t type = 0;  // the record's
    std::uint16_t xf = 0;
    std::string text;  // the value as plain text
    bool operator==(const DumpedCell&) const = default;
};

// By (row, column), of the `sheet`th sheet in the sheet list.
std::map<std::pair<int, int>, DumpedCell> dumpSheet(const std::string& fileBytes, std::size_t sheet);
// The sheet named sheet1 (in any case).
std::map<std::pair<int, int>, DumpedCell> dumpSheet1(const std::string& fileBytes);
