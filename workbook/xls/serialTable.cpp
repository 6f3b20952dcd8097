#include "workbook/xls/serialTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "serials/serialText.h"
#include "workbook/cellFlag.h"
#include "workbook/workbookTexts.h"
#include "workbook/xls/bytes.h"

namespace serials {
namespace {

bool isSheet1(const SheetEntry& s) {
    if (s.kind != 0 || s.name.size() != 6) return false;
    std::string lower = s.name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == "sheet1";
}

std::string trimmed(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t lead = 0;
    while (lead < s.size() && blank(s[lead])) ++lead;
    return s.substr(lead);
}

// The cell records of the sheet, each with the cells it holds, until `visit` says stop. The
// sheet's other records are checked on the way: a broken ROW or DIMENSIONS record, or a shared
// string that is not there.
template <class Visit>
void forEachCellRecord(SerialTable& t, const Visit& visit) {
    const std::size_t sharedStrings = t.globals.sharedStrings.size();
    SheetWalk walk(t.stream, t.sheetPosition);
    for (Record r; walk.next(r);) {
        if (r.type == rt::Row) {
            if (r.body.size() < 6) failDamaged("行记录过短");
        } else if (r.type == rt::Dimensions) {
            if (r.body.size() < 12) failDamaged("工作表范围记录过短");
            t.dimensions = static_cast<std::uint32_t>(r.offset);
        } else if (const auto span = cellSpan(r)) {
            if (r.type == rt::LabelSst && le32(r.body, 6) >= sharedStrings)
                failDamaged("单元格引用了不存在的共享字符串");
            if (!visit(r, *span)) return;
        }
    }
}

bool holdsValue(const CellReader& cells, const Record& r, const CellSpan& span) {
    for (std::size_t col = span.first; col <= span.last; ++col) {
        if (!cells.isEmptyCell(r, col - span.first)) return true;
    }
    return false;
}

// The header cells' names: the leftmost cell of each name gives its column.
struct Columns {
    std::optional<std::size_t> serial, flag;
    void look(const CellReader& cells, const Record& r, const CellSpan& span) {
        for (std::size_t col = span.first; col <= span.last; ++col) {
            const std::string name = trimmed(plainText(cells.value(r, col - span.first)));
            for (auto [wanted, found] : {std::pair{kSerialColumn, &serial}, std::pair{kFlagColumn, &flag}}) {
                if (name == wanted && (!*found || col < **found)) *found = col;
            }
        }
    }
    void setIn(SerialTable& t) const {
        if (!serial) throw BadWorkbook(texts::noColumn(kSerialColumn));
        if (!flag) throw BadWorkbook(texts::noColumn(kFlagColumn));
        if (*serial == *flag) failDamaged("同一单元格有两条记录");  // one cell cannot be named twice otherwise
        t.serialCol = static_cast<std::uint16_t>(*serial);
        t.flagCol = static_cast<std::uint16_t>(*flag);
    }
};

// The record's cells of both columns, if it holds either.
std::optional<RowCells> cellsOf(const SerialTable& t, const Record& r, const CellSpan& span) {
    const bool serial = t.serialCol >= span.first && t.serialCol <= span.last;
    const bool flag = t.flagCol >= span.first && t.flagCol <= span.last;
    if (!serial && !flag) return std::nullopt;
    RowCells found;
    found.row = span.row;
    if (serial)
        found.serial = {static_cast<std::uint32_t>(r.offset), static_cast<std::uint16_t>(t.serialCol - span.first)};
    if (flag) found.flag = {static_cast<std::uint32_t>(r.offset), static_cast<std::uint16_t>(t.flagCol - span.first)};
    return found;
}

// Fills `into` with `from`'s cells; one cell recorded twice is a fault.
void merge(RowCells& into, const RowCells& from) {
    for (auto cell : {&RowCells::serial, &RowCells::flag}) {
        if (!(from.*cell).exists()) continue;
        if ((into.*cell).exists()) failDamaged("同一单元格有两条记录");
        into.*cell = from.*cell;
    }
}

// Hands the row, judged, to `sink` as it turns out.
void take(const SerialTable& t, const RowCells& row, RowSink& sink) {
    switch (row.kind) {
    case RowKind::Serial: sink.row(t, row); break;
    case RowKind::NotASerial: sink.notASerial(); break;
    case RowKind::NoSerial: break;
    }
}

// The sheet read once, as writers lay it out: rows in order, the header the first row that
// holds a value; the rows go to `sink` as they come. False when the rows are out of order.
bool readInOrder(SerialTable& t, RowSink* sink) {
    const CellReader cells = t.cells();
    std::optional<std::uint16_t> header;
    Columns columns;
    std::optional<RowGatherer> rows;  // once the columns are known
    bool ordered = true;
    std::size_t lastRow = 0, low = 0, high = 0;
    RowCells done;
    forEachCellRecord(t, [&](const Record& r, const CellSpan& span) {
        if (span.row < lastRow) return ordered = false;
        lastRow = span.row;
        if (!rows) {  // up to the first row below the header
            if (!header && holdsValue(cells, r, span)) header = span.row;
            if (!header) return true;
            if (span.row == *header) {
                columns.look(cells, r, span);
                return true;
            }
            if (!sink) return true;
            if (!columns.serial || !columns.flag) return true;  // told once the sheet is known in order
            t.headerRow = *header;
            columns.setIn(t);
            rows.emplace(t);
            low = std::min(t.serialCol, t.flagCol);
            high = std::max(t.serialCol, t.flagCol);
        }
        // Most records hold neither column.
        if (span.last >= low && span.first <= high && rows->add(r, span, done)) take(t, done, *sink);
        return true;
    });
    if (!ordered) return false;
    if (!header) throw BadWorkbook(texts::noHeader);
    t.headerRow = *header;
    columns.setIn(t);
    if (rows && rows->finish(done)) take(t, done, *sink);
    return true;
}

// The sheet read in any order: the header is the first row holding any value, then its columns,
// then the cells of both columns below it, sorted by row, each row's cells in stream order.
void readAnyOrder(SerialTable& t) {
    const CellReader cells = t.cells();
    std::optional<std::uint16_t> header;
    forEachCellRecord(t, [&](const Record& r, const CellSpan& span) {
        if ((!header || span.row < *header) && holdsValue(cells, r, span)) header = span.row;
        return true;
    });
    if (!header) throw BadWorkbook(texts::noHeader);
    t.headerRow = *header;
    Columns columns;
    forEachCellRecord(t, [&](const Record& r, const CellSpan& span) {
        if (span.row == t.headerRow) columns.look(cells, r, span);
        return true;
    });
    columns.setIn(t);
    std::vector<RowCells>& rows = t.sorted;
    forEachCellRecord(t, [&](const Record& r, const CellSpan& span) {
        if (span.row <= t.headerRow) return true;
        if (const auto found = cellsOf(t, r, span)) rows.push_back(*found);
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].row == rows[i].row) {
            merge(rows[kept - 1], rows[i]);
        } else {
            rows[kept++] = rows[i];
        }
    }
    rows.resize(kept);
    t.inOrder = false;
}

}  // namespace

SerialTable readSerialTable(std::string_view stream, RowSink* sink) {
    SerialTable t;
    t.stream = stream;
    t.globals = readGlobals(stream);
    const auto sheet = std::find_if(t.globals.sheets.begin(), t.globals.sheets.end(), isSheet1);
    if (sheet == t.globals.sheets.end()) throw BadWorkbook(texts::noSheet1);
    t.sheetPosition = sheet->position;
    if (readInOrder(t, sink)) return t;
    readAnyOrder(t);
    if (sink) {
        sink->restart();
        RowWalk walk(t, sink);
        for (RowCells r; walk.next(r);) sink->row(t, r);
    }
    return t;
}

namespace {

// The serial cell's part of the row's judgement: whether it holds a serial, and how it stores it.
// An empty cell is none; a number or a shared string known to be a serial text is one; any other
// text is made and checked.
void judgeSerial(const CellReader& cells, const Record& r, std::size_t slot, RowCells& row) {
    const auto number = [&](double n) {
        row.kind = RowKind::Serial;
        row.serialKind = std::isfinite(n) ? SerialKind::Number : SerialKind::Text;  // NaN and infinities by text
        row.number = n;
    };
    switch (r.type) {
    case rt::Blank:
    case rt::MulBlank: row.kind = RowKind::NoSerial; return;
    case rt::LabelSst: {
        const SharedStrings& sst = cells.sharedStrings();
        const std::uint32_t index = le32(r.body, 6);
        if (index >= sst.size()) failDamaged("单元格引用了不存在的共享字符串");
        row.kind = sst.isEmpty(index) ? RowKind::NoSerial : sst.isSerial(index) ? RowKind::Serial : RowKind::NotASerial;
        row.serialKind = SerialKind::Shared;
        row.shared = index;
        return;
    }
    case rt::Number:
    case rt::Rk:
    case rt::MulRk: number(numberCell(r, slot)); return;
    default: {
        const CellValue v = cells.value(r, slot);
        if (isEmpty(v)) {
            row.kind = RowKind::NoSerial;
        } else if (v.kind == ValueKind::Number) {
            number(v.number);
        } else {
            row.kind = isSerialText(plainText(v)) ? RowKind::Serial : RowKind::NotASerial;
            row.serialKind = SerialKind::Text;
        }
        return;
    }
    }
}

// The flag cell's part: what its flag says.
void judgeFlag(const CellReader& cells, const Record& flag, std::size_t slot, RowCells& row) {
    switch (flag.type) {
    case rt::Number:
    case rt::Rk:
    case rt::MulRk:  // the common flags, judged without making a value
        row.flagKind = ValueKind::Number;
        row.state = numberFlag(numberCell(flag, slot));
        return;
    case rt::LabelSst: {  // what the table knows of its strings, without making them
        const SharedStrings& sst = cells.sharedStrings();
        const std::uint32_t index = le32(flag.body, 6);
        row.flagKind = ValueKind::Text;
        row.state = sst.isEmpty(index) ? FlagState::Empty : sst.isOne(index) ? FlagState::Burned : FlagState::Free;
        return;
    }
    default: {
        const CellValue v = cells.value(flag, slot);
        row.flagKind = v.kind;
        row.state = flagState(v);
        return;
    }
    }
}

// The row judged from its cells' records (`flag` null: no flag cell); the flag only when the row
// holds a serial.
void judge(const CellReader& cells, const Record* serial, const Record* flag, RowCells& row) {
    row.kind = RowKind::NoSerial;
    row.state = FlagState::Empty;
    row.flagKind = ValueKind::Empty;
    if (!serial) return;
    judgeSerial(cells, *serial, row.serial.slot, row);
    if (row.kind == RowKind::Serial && flag) judgeFlag(cells, *flag, row.flag.slot, row);
}

}  // namespace

bool RowGatherer::add(const Record& r, const CellSpan& span, RowCells& done) {
    if (span.row <= t_.headerRow) return false;
    const bool serial = t_.serialCol >= span.first && t_.serialCol <= span.last;
    const bool flag = t_.flagCol >= span.first && t_.flagCol <= span.last;
    if (!serial && !flag) return false;
    const bool begins = !hasPending_ || pending_.row != span.row;
    const bool complete = begins && hasPending_;
    if (complete) judged(done);
    if (begins) {
        pending_ = RowCells();
        pending_.row = span.row;
        hasPending_ = true;
    }
    const auto place = [&](CellRef& cell, Record& record, std::uint16_t col) {
        if (cell.exists()) failDamaged("同一单元格有两条记录");
        cell = {static_cast<std::uint32_t>(r.offset), static_cast<std::uint16_t>(col - span.first)};
        record = r;
    };
    if (serial) place(pending_.serial, serial_, t_.serialCol);
    if (flag) place(pending_.flag, flag_, t_.flagCol);
    return complete;
}

bool RowGatherer::finish(RowCells& done) {
    if (!hasPending_) return false;
    judged(done);
    hasPending_ = false;
    return true;
}

void RowGatherer::judged(RowCells& done) const {
    done = pending_;
    judge(t_.cells(), done.serial.exists() ? &serial_ : nullptr, done.flag.exists() ? &flag_ : nullptr, done);
}

RowKind judgeRow(const SerialTable& t, RowCells& row) {
    std::optional<Record> serial, flag;
    if (row.serial.exists()) serial = recordAt(t.stream, row.serial.record);
    if (row.flag.exists()) flag = recordAt(t.stream, row.flag.record);
    judge(t.cells(), serial ? &*serial : nullptr, flag ? &*flag : nullptr, row);
    return row.kind;
}

RowWalk::RowWalk(const SerialTable& t, RowSink* sink) : t_(t), sink_(sink), gatherer_(t) {
    if (t.inOrder) sheet_.emplace(t.stream, t.sheetPosition);
}

bool RowWalk::next(RowCells& row) {
    while (nextCells(row)) {
        if (!sheet_) judgeRow(t_, row);  // a sorted row; the gatherer judges the sheet's
        if (row.kind == RowKind::Serial) return true;
        if (row.kind == RowKind::NotASerial && sink_) sink_->notASerial();
    }
    return false;
}

bool RowWalk::nextCells(RowCells& cells) {
    if (!sheet_) {
        if (nextSorted_ == t_.sorted.size()) return false;
        cells = t_.sorted[nextSorted_++];
        return true;
    }
    for (Record r; sheet_->next(r);) {
        const auto span = cellSpan(r);
        if (span && gatherer_.add(r, *span, cells)) return true;
    }
    return gatherer_.finish(cells);
}

void describeRow(const RowCells& cells, ListRow& row) {
    row.place = cells.row;
    row.state = cells.state;
    row.kind = cells.serialKind;
    row.shared = cells.shared;
    row.number = cells.number;
}

bool holdsSerial(const SerialTable& t, const RowCells& row, std::string_view serial,
                 const std::vector<std::uint32_t>& sharedIndices) {
    const Record r = recordAt(t.stream, row.serial.record);
    if (r.type == rt::LabelSst) return std::binary_search(sharedIndices.begin(), sharedIndices.end(), le32(r.body, 6));
    return plainText(t.cells().value(r, row.serial.slot)) == serial;
}

}  // namespace serials
