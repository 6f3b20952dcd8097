#include "tests/workbook/sheetDump.h"

#include "workbook/xls/serialTable.h"
#include "workbook/xls/sheetCells.h"
#include "workbook/xls/workbookFile.h"
#include "workbook/xls/workbookGlobals.h"

using namespace serials;

std::map<std::pair<int, int>, DumpedCell> dumpSheet(const std::string& fileBytes, std::size_t sheet) {
    const WorkbookFile wb(fileBytes);
    const WorkbookGlobals globals = readGlobals(wb.stream());
    const CellReader cells(wb.stream(), globals.sharedStrings);
    std::map<std::pair<int, int>, DumpedCell> out;
    // An index past the sheet list throws std::out_of_range here.
    SheetWalk walk(wb.stream(), globals.sheets.at(sheet).position);
    for (Record r; walk.next(r);) {
        const auto span = cellSpan(r);
        if (!span) continue;
        for (std::size_t col = span->first; col <= span->last; ++col) {
            // Slots count from the record's own first column: a record over columns 3 to 5 has
            // slots 0 to 2.
            const std::size_t slot = col - span->first;
            out[{span->row, static_cast<int>(col)}] = {r.type, cells.xf(r, slot), plainText(cells.value(r, slot))};
        }
    }
    return out;
}

std::map<std::pair<int, int>, DumpedCell> dumpSheet1(const std::string& fileBytes) {
    const WorkbookFile wb(fileBytes);
    const SerialTable t = readSerialTable(wb.stream());
    const auto& sheets = t.globals.sheets;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        if (sheets[k].position == t.sheetPosition) return dumpSheet(fileBytes, k);
    }
    return {};
}
