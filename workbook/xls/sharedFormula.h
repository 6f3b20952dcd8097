// Shared formulas: a run of formula cells whose FORMULA records hold only a PtgExp pointing at
// the run's first cell, whose own FORMULA record is followed by the SHRFMLA record that holds the
// formula of them all (relative to each cell) and the range they lie in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/xls/biffRecords.h"

namespace serials {

struct CellPlace {
    std::uint16_t row = 0, col = 0;
    bool operator==(const CellPlace&) const = default;
};

struct SharedRange {
    std::uint16_t firstRow = 0, lastRow = 0;
    std::uint8_t firstCol = 0, lastCol = 0;
    bool holds(CellPlace c) const {
        return c.row >= firstRow && c.row <= lastRow && c.col >= firstCol && c.col <= lastCol;
    }
    CellPlace first() const { return {firstRow, firstCol}; }
};

// The cell a FORMULA record stands in.
CellPlace placeOf(const Record& formula);
// The first cell of the shared formula that a FORMULA record is one of; nullopt for any other formula.
std::optional<CellPlace> sharedFormulaOf(const Record& formula);
// The range of a SHRFMLA record.
std::optional<SharedRange> sharedRange(const Record& shrfmla);

// The FORMULA record of a shared formula's cell, pointed at another first cell.
std::string pointedAt(const Record& formula, CellPlace first);
// The SHRFMLA record for what is left of its range from `first` on, used by `left` cells fewer.
std::string startingAt(const Record& shrfmla, CellPlace first, unsigned left);

// What is wrong with the shared formulas of the worksheet at `position`: a SHRFMLA not right after
// the FORMULA record of its range's first cell, or a cell that points at no range holding it.
// "" when nothing is.
std::string sharedFormulaFaults(std::string_view stream, std::uint32_t position);

}  // namespace serials
