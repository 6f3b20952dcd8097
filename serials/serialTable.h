// Where the serial list stands in a workbook: the worksheet named sheet1, its header row, the
// columns "序列号" and "标志" and, row by row below the header, the cells of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "biffRecords.h"
#include "sheetCells.h"
#include "workbookGlobals.h"

namespace serials {

inline constexpr const char* kSerialColumn = "序列号";
inline constexpr const char* kFlagColumn = "标志";

struct SerialTable {
    static constexpr std::size_t kNoCell = SIZE_MAX;
    struct Row {
        std::uint16_t row = 0;
        std::size_t serial = kNoCell, flag = kNoCell;  // indices into sheet.cells
    };

    WorkbookGlobals globals;
    std::size_t sheetIndex = 0;  // into globals.sheets
    SheetContent sheet;
    std::uint16_t headerRow = 0, serialCol = 0, flagCol = 0;
    // Rows below the header whose serial cell is not empty, in the sheet's order. Rows without
    // a serial are no serial numbers: they are left out.
    std::vector<Row> rows;

    std::string serialOf(const Row& r) const { return plainText(sheet.cells[r.serial].value); }
    CellValue flagOf(const Row& r) const { return r.flag == kNoCell ? CellValue{} : sheet.cells[r.flag].value; }
};

// Throws BadWorkbook, also for a missing sheet1, header row or column.
SerialTable readSerialTable(const std::vector<Record>& records);

}  // namespace serials
