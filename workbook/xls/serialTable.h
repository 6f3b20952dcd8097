// Where the serial list stands in a workbook: the worksheet named sheet1, its header row and the
// columns "序列号" and "标志"; and its rows, walked one by one below the header. Nothing of the
// rows is kept where the sheet holds them in order, as writers lay them out. The walk is the
// list's cursor over an .xls (workbook/listCursor.h).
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
#include "workbook/listCursor.h"
#include "workbook/workbookTexts.h"
#include "workbook/xls/sheetCells.h"
#include "workbook/xls/workbookGlobals.h"

namespace serials {

enum class RowKind : std::uint8_t {
    NoSerial,    // an empty serial cell, or none
    NotASerial,  // a serial cell whose text cannot travel as a serial (a NUL, an unpaired surrogate)
    Serial,      // what its flag says is set in the row
};

// A row of the list in the sheet: where its two cells are and, once judged, what they hold.
struct RowCells {
    CellRef serial, flag;  // flag: none when the row has no flag cell
    std::uint16_t row = 0;
    FlagState state = FlagState::Empty;
    ValueKind flagKind = ValueKind::Empty;
    RowKind kind = RowKind::NoSerial;
    SerialKind serialKind = SerialKind::Text;  // kind Serial: how the serial cell stores it
    std::uint32_t shared = 0;                  // its shared string
    double number = 0;                         // or its number
};

struct SerialTable {
    std::string_view stream;
    WorkbookGlobals globals;
    std::uint32_t sheetPosition = 0;          // sheet1's BOF
    std::optional<std::uint32_t> dimensions;  // sheet1's DIMENSIONS record
    std::uint16_t headerRow = 0, serialCol = 0, flagCol = 0;
    bool inOrder = true;           // the sheet holds its rows in order
    std::vector<RowCells> sorted;  // otherwise: the rows' cells, sorted

    CellReader cells() const { return {stream, globals.sharedStrings}; }
    std::string serialOf(const RowCells& r) const { return plainText(cells().value(r.serial)); }
    CellValue flagOf(const RowCells& r) const { return cells().value(r.flag); }
};

// Takes the list's rows, one by one in the sheet's order, while the table is read.
class RowSink {
public:
    // `t`: the table as far as it is read, its header and columns known.
    virtual void row(const SerialTable& t, const RowCells& r) = 0;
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

// Gathers the cell records of a sheet in order into rows, the cells of both columns of each, and
// judges each row once it is whole, from the records in hand.
class RowGatherer {
public:
    explicit RowGatherer(const SerialTable& t) : t_(t) {}
    // Takes a cell record; true when it begins a new row, with the row before it, judged, in `done`.
    bool add(const Record& r, const CellSpan& span, RowCells& done);
    // The last row, judged, once the records are through.
    bool finish(RowCells& done);

private:
    void judged(RowCells& done) const;

    const SerialTable& t_;
    RowCells pending_;
    Record serial_, flag_;  // the records of the pending row's cells
    bool hasPending_ = false;
};

// Judges the row from its cells' records: sets its kind, and its serial's and flag's parts.
RowKind judgeRow(const SerialTable& t, RowCells& row);

// The rows below the header that hold a serial, in the sheet's order. Rows without a serial, and
// those whose serial cell holds no serial text, are no serial numbers: they are left out (the
// latter told to `sink` if one is given). The first walk of a table meets whatever is wrong in its
// rows (BadWorkbook); later walks go the same way.
class RowWalk {
public:
    explicit RowWalk(const SerialTable& t, RowSink* sink = nullptr);
    bool next(RowCells& row);
    const SerialTable& table() const { return t_; }

private:
    bool nextCells(RowCells& cells);

    const SerialTable& t_;
    RowSink* sink_;
    std::optional<SheetWalk> sheet_;  // the sheet in order
    RowGatherer gatherer_;
    std::size_t nextSorted_ = 0;  // or the sorted rows
};

// A judged row as the list's rules see it: its place, its flag's state, its serial's kind.
void describeRow(const RowCells& cells, ListRow& row);

// One row's texts and the shared strings its cells name: the list's view of a row (listCursor.h).
class RowView {
public:
    RowView(const SerialTable& t, const RowCells& cells) : t_(t), cells_(cells) {}
    std::string serialText() const { return t_.serialOf(cells_); }
    std::string flagText() const { return plainText(t_.flagOf(cells_)); }
    const SharedStrings& strings() const { return t_.globals.sharedStrings; }

private:
    const SerialTable& t_;
    const RowCells& cells_;
};

// The list's cursor over a table read (listCursor.h): the rows of a RowWalk, described.
class RowCursor {
public:
    explicit RowCursor(const SerialTable& t) : walk_(t) {}
    bool next(ListRow& row) {
        if (!walk_.next(cells_)) return false;
        describeRow(cells_, row);
        return true;
    }
    std::string serialText() const { return view().serialText(); }
    std::string flagText() const { return view().flagText(); }
    const SharedStrings& strings() const { return walk_.table().globals.sharedStrings; }

private:
    RowView view() const { return {walk_.table(), cells_}; }

    RowWalk walk_;
    RowCells cells_;
};

// Whether the row's serial cell reads `serial`; `sharedIndices`: the shared strings that do.
bool holdsSerial(const SerialTable& t, const RowCells& row, std::string_view serial,
                 const std::vector<std::uint32_t>& sharedIndices);

}  // namespace serials
