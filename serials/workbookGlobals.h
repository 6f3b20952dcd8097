// The workbook globals substream: the BIFF version, encryption, the sheet list and the
// shared-string table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "biffRecords.h"

namespace serials {

struct SheetEntry {
    std::string name;
    std::uint32_t position = 0;  // stream offset of the sheet's BOF
    std::uint8_t kind = 0;       // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
    std::size_t record = 0;      // index of its BOUNDSHEET record
};

struct WorkbookGlobals {
    std::vector<SheetEntry> sheets;
    std::vector<std::string> sharedStrings;
};

// Throws BadWorkbook for an older BIFF version, an encrypted workbook or broken records.
WorkbookGlobals readGlobals(const std::vector<Record>& records);

}  // namespace serials
