// Where the serial list stands in a workbook: the worksheet named sheet1, its header row and the
// columns "序列号" and "标志"; and its rows, walked one by one below the header. Nothing of the
// rows is kept where the sheet holds them in order, as writers lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serials/columnNames.h"
#include "serials/serialList.h"
#include "serials/serialRows.h"
#include "serials/serialText.h"
#include "workbook/workbookTexts.h"
#include "workbook/xls/sheetCells.h"
#include "workbook/xls/workbookGlobals.h"

namespace serials {

// A row of the list: where its two cells are, and what its flag says.
struct ListRow {
    CellRef serial, flag;  // flag: none when the row has no flag cell
    std::uint16_t row = 0;
    FlagState state = FlagState::Empty;
    ValueKind flagKind = ValueKind::Empty;
};

struct SerialTable {
    std::string_view stream;
    WorkbookGlobals globals;
    std::uint32_t sheetPosition = 0;          // sheet1's BOF
    std::optional<std::uint32_t> dimensions;  // sheet1's DIMENSIONS record
    std::uint16_t headerRow = 0, serialCol = 0, flagCol = 0;
    bool inOrder = true;          // the sheet holds its rows in order
    std::vector<ListRow> sorted;  // otherwise: the rows' cells, sorted

    CellReader cells() const { return {stream, globals.sharedStrings}; }
    std::string serialOf(const ListRow& r) const { return plainText(cells().value(r.serial)); }
    CellValue flagOf(const ListRow& r) const { return cells().value(r.flag); }
};

// Takes the list's rows, one by one in the sheet's order, while the table is read.
class RowSink {
public:
    // `t`: the table as far as it is read, its header and columns known.
    virtual void row(const SerialTable& t, const ListRow& r) = 0;
    // A row whose serial cell holds a text that cannot be a serial (isSerialText): left out.
    virtual void notASerial() {}
    // The rows come again from the first: the sheet turned out not to hold them in order.
    virtual void restart() = 0;

protected:
    ~RowSink() = default;
};

// sheet1 of the workbook `stream` (which must outlive the table), and its rows to `sink` on the
// way where one is given: a sheet in order is read once. Throws BadWorkbook, also for a missing
// sheet1, header row or column, and for whatever is wrong in the rows that `sink` takes.
SerialTable readSerialTable(std::string_view stream, RowSink* sink = nullptr);

// Gathers the cell records of a sheet in order into rows, the cells of both columns of each.
class RowGatherer {
public:
    explicit RowGatherer(const SerialTable& t) : t_(t) {}
    // Takes a cell record; true when it begins a new row, with the row before it in `done`.
    bool add(const Record& r, const CellSpan& span, ListRow& done);
    // The last row, once the records are through.
    bool finish(ListRow& done);

private:
    const SerialTable& t_;
    ListRow pending_;
    bool hasPending_ = false;
};

enum class RowKind : std::uint8_t {
    NoSerial,    // an empty serial cell, or none
    NotASerial,  // a serial cell whose text cannot travel as a serial (a NUL, an unpaired surrogate)
    Serial,      // what its flag says is set in the row
};
RowKind judgeRow(const SerialTable& t, ListRow& row);

// The rows below the header that hold a serial, in the sheet's order. Rows without a serial, and
// those whose serial cell holds no serial text, are no serial numbers: they are left out (the
// latter told to `sink` if one is given). The first walk of a table meets whatever is wrong in its
// rows (BadWorkbook); later walks go the same way.
class RowWalk {
public:
    explicit RowWalk(const SerialTable& t, RowSink* sink = nullptr);
    bool next(ListRow& row);

private:
    bool nextCells(ListRow& cells);

    const SerialTable& t_;
    RowSink* sink_;
    std::optional<SheetWalk> sheet_;  // the sheet in order
    RowGatherer gatherer_;
    std::size_t nextSorted_ = 0;  // or the sorted rows
};

// Whether the row's serial cell reads `serial`; `sharedIndices`: the shared strings that do.
bool holdsSerial(const SerialTable& t, const ListRow& row, std::string_view serial,
                 const std::vector<std::uint32_t>& sharedIndices);

}  // namespace serials
