// The cells of one worksheet substream, with where each sits in the record stream (what an
// update needs to rewrite them), and the records that index the sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "biffRecords.h"
#include "cellValue.h"

namespace serials {

struct Cell {
    std::uint16_t row = 0, col = 0, xf = 0;
    CellValue value;
    std::size_t record = 0;    // index of its record
    std::size_t slot = 0;      // its place within a MULRK or MULBLANK record
    std::size_t lastOfGroup = 0;  // the record that ends its group (a formula's STRING, SHRFMLA, ...)
    bool formula = false;
};

struct SheetContent {
    std::size_t bof = 0, end = 0;  // its BOF record and one past its EOF record
    std::vector<Cell> cells;       // in stream order
    std::vector<std::size_t> rowRecords;
    std::size_t dimensions = SIZE_MAX;
};

// The worksheet whose BOF is at stream offset `position`. Charts embedded in it are skipped.
// Throws BadWorkbook.
SheetContent readSheet(const std::vector<Record>& records, std::uint32_t position,
                       const std::vector<std::string>& sharedStrings);

}  // namespace serials
