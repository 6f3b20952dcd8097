// A worksheet part's rows, read one at a time as the part inflates: each row's number and cells,
// with where each cell's XML lies, so that a flag cell can be rewritten alone. Rows and cells
// without an "r" attribute follow the one before; rows and cells must come in order (as the
// format requires and every writer does), else the sheet is damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbook/cellValue.h"
#include "workbook/xlsx/sharedStrings.h"
#include "workbook/xlsx/xmlReader.h"

namespace xlsx {

struct ScannedCell {
    std::uint32_t col = 0;  // from 0
    serials::CellValue value;
    std::string type;                     // the "t" attribute as written ("" for none)
    std::optional<std::uint32_t> shared;  // the shared string a "s" cell names
    bool formula = false;
    std::uint64_t begin = 0, end = 0;  // the <c> element's bytes within the part
    std::string prefix;                // its namespace prefix, as written
    std::string attributes;            // its attributes, raw
};

struct ScannedRow {
    std::uint32_t number = 0;  // from 1
    std::vector<ScannedCell> cells;
    std::string prefix;  // the <row> element's namespace prefix
    // Once columns are watched: where a cell of the flag column belongs (before the first cell
    // right of it, else before </row>).
    std::uint64_t flagPlace = 0;
};

class SheetScanner {
public:
    // `part` and `strings` must outlive the scanner.
    SheetScanner(ByteSource& part, const SharedStrings& strings) : xml_(part), strings_(strings) {}
    // From now on, only the cells of these two columns; the others are passed over unread.
    void watch(std::uint32_t serialCol, std::uint32_t flagCol);
    // The next row; false after the last. Throws BadXlsx.
    bool next(ScannedRow& row);

private:
    bool findSheetData();
    void readCells(ScannedRow& row, bool explicitNumber);
    void readCell(ScannedCell& cell, bool selfClosed);

    XmlReader xml_;
    const SharedStrings& strings_;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> watched_;
    std::uint32_t lastRow_ = 0;
    bool inData_ = false, done_ = false;
};

}  // namespace xlsx
