/*
 * Marks a serial as burned inside a workbook's bytes by editing single records, leaving the others
 * to be carried over. markInWorkbook parses the file and lets Marker collect edits for each
 * matching row, then applies them together and has verify read the result back. Record indexes
 * refer to the old stream throughout, so edits are gathered first and applied once, after
 * finish(). Nothing is returned as a new file unless verify accepts it.
 */
#include "markUpdate.h"

#include <algorithm>

#include "bytes.h"
#include "errorTexts.h"
#include "flagRules.h"
#include "serialTable.h"
#include "streamEdit.h"
#include "workbookFile.h"

namespace serials {
namespace {

// Bit 0x02 says integer and the value sits above the two low bits, giving 6; rkValue(6) shifts it
// back to 1.
constexpr std::uint32_t kRkOne = (1 << 2) | 0x02;  // the integer 1
constexpr std::uint8_t kPtgExp = 0x01, kPtgTbl = 0x02;
constexpr std::uint16_t kSharedFormula = 0x0008;

// The six bytes the cell records built here start with: row at offset 0, column at 2, format at 4.
// The value follows at 6.
std::string cellHead(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
    std::string body;
    append16(body, row);
    append16(body, col);
    append16(body, xf);
    return body;
}

// Collects the edits for one workbook. It keeps references to the workbook and the table, so both
// must outlive it. Call mark for each row, then finish once, and only then apply edit().
class Marker {
public:
    Marker(const WorkbookFile& wb, const SerialTable& table) : wb_(wb), t_(table), edit_(wb.records, wb.stream) {
        const auto& sst = t_.globals.sharedStrings;
        // Looks for an existing shared string "1", so that a text flag can point to it and the
        // string table need not change.
        const auto one = std::find(sst.begin(), sst.end(), "1");
        if (one != sst.end()) sstOne_ = static_cast<std::uint32_t>(one - sst.begin());
        std::size_t numbers = 0, texts = 0;
        for (const SerialTable::Row& r : t_.rows) {
            const CellValue f = t_.flagOf(r);
            numbers += f.kind == ValueKind::Number;
            texts += f.kind == ValueKind::Text && !f.text.empty();
        }
        // Decides the kind for flags that have none of their own. Empty texts are not counted, and
        // a tie goes to numbers: 3 texts against 2 numbers give text, 0 against 0 gives a number.
        textColumn_ = texts > numbers;
    }

    void mark(const SerialTable::Row& r) {
        // No edit is made for a flag already burned; if that holds for every matching row, the
        // file is not rewritten at all.
        if (flagState(t_.flagOf(r)) == FlagState::Burned) return;
        if (r.flag == SerialTable::kNoCell) {
            insert(r);
        } else {
            rewrite(t_.sheet.cells[r.flag]);
        }
        grow(r.row);
    }

    StreamEdit& edit() { return edit_; }
    // DIMENSIONS is replaced once here, after all rows have widened it, rather than once per row.
    void finish() {
        if (dimensions_) edit_.replace(t_.sheet.dimensions, *dimensions_);
    }

private:
    const Record& record(std::size_t i) const { return wb_.records[i]; }

    // The flag as a record of the kind the cell held: a number or a text; an empty cell, a
    // truth value or an error takes the kind the column's other flags hold.
    bool asText(const CellValue& v) const {
        if (v.kind == ValueKind::Number) return false;
        if (v.kind == ValueKind::Text) return true;
        return textColumn_;
    }

    std::string one(std::uint16_t row, std::uint16_t col, std::uint16_t xf, bool text) const {
        std::string body = cellHead(row, col, xf);
        if (!text) {
            // Appends eight zero bytes after the head and overwrites them at offset 6 with the
            // bits of the double.
            put64(body.append(8, '\0'), 6, 0x3FF0000000000000);  // 1.0
            return makeRecord(rt::Number, body);
        }
        // LABELSST holds only an index into the shared strings. Without a "1" there, the text is
        // stored in the cell's own LABEL record instead.
        if (sstOne_) {
            append32(body, *sstOne_);
            return makeRecord(rt::LabelSst, body);
        }
        append16(body, 1);  // an inline text: one character, stored one byte wide
        body += '\0';
        body += '1';
        return makeRecord(rt::Label, body);
    }

    // The records after the cell's own, up to lastOfGroup, belong to the value being replaced and
    // would be left without their cell. Each is replaced by nothing.
    void dropGroup(const Cell& c) {
        for (std::size_t k = c.record + 1; k <= c.lastOfGroup; ++k) edit_.replace(k, "");
    }

    // Replaces an existing flag cell, keeping its format. RK values are patched in place, a
    // MULBLANK is split around the flag, and other kinds give way to a new record from one().
    void rewrite(const Cell& c) {
        const Record& r = record(c.record);
        const bool text = asText(c.value);
        switch (r.type) {
            case rt::Rk: {
                std::string body(r.body);
                put32(body, 6, kRkOne);
                edit_.replace(c.record, makeRecord(rt::Rk, body));
                return;
            }
            case rt::MulRk: {
                std::string body(r.body);
                // Row and first column take 4 bytes, then each slot has a 2-byte format and a
                // 4-byte value. Slot 0 has its value at 6, slot 2 at 18; the neighbours stay
                // untouched.
                put32(body, 6 + 6 * c.slot, kRkOne);
                edit_.replace(c.record, makeRecord(rt::MulRk, body));
                return;
            }
            case rt::MulBlank: {
                // Blanks before and after the flag keep their record; a single one becomes a BLANK.
                const auto blanks = [&](std::size_t from, std::size_t to) {
                    if (from >= to) return std::string();
                    std::string body = cellHead(c.row, static_cast<std::uint16_t>(le16(r.body, 2) + from), 0);
                    // Cuts off the placeholder format, leaving row and first column; the formats
                    // of the kept blanks follow.
                    body.resize(4);
                    for (std::size_t k = from; k < to; ++k) append16(body, le16(r.body, 4 + 2 * k));
                    if (to - from == 1) return makeRecord(rt::Blank, body);
                    append16(body, le16(r.body, 2) + static_cast<std::uint32_t>(to) - 1);
                    return makeRecord(rt::MulBlank, body);
                };
                // The body is row, first column, one format per blank and last column, so 6 bytes
                // are not formats. With columns 2 to 5 the body has 14 bytes and count is 4; a
                // flag in slot 1 leaves a BLANK at column 2 and a MULBLANK for columns 4 to 5.
                const std::size_t count = (r.body.size() - 6) / 2;
                edit_.replace(c.record, blanks(0, c.slot) + one(c.row, c.col, c.xf, text) + blanks(c.slot + 1, count));
                return;
            }
            // Throws before any edit is recorded for this cell; a formula that stands alone goes
            // on to be replaced by the plain value.
            case rt::Formula: refuseFormulaGroup(c); break;
            default: break;
        }
        edit_.replace(c.record, one(c.row, c.col, c.xf, text));
        dropGroup(c);
    }

    // A shared formula's first cell carries the formula of the whole group, and an array formula
    // or a data table spans cells that cannot change one by one.
    void refuseFormulaGroup(const Cell& c) const {
        const Record& r = record(c.record);
        const bool shared = le16(r.body, 14) & kSharedFormula;
        // The formula's tokens start at offset 22; a body that ends there has no first token, and
        // 0 matches neither constant.
        const std::uint8_t ptg = r.body.size() > 22 ? static_cast<std::uint8_t>(r.body[22]) : 0;
        bool anchors = false;
        for (std::size_t k = c.record + 1; k <= c.lastOfGroup; ++k) {
            const std::uint16_t type = record(k).type;
            anchors = anchors || type == rt::Array || type == rt::Table || type == rt::ShrFmla;
        }
        // A cell that merely uses a shared formula (kPtgExp with the shared bit) may be replaced,
        // since the formula is kept elsewhere. Without that bit, kPtgExp means an array formula.
        if (anchors || ptg == kPtgTbl || (ptg == kPtgExp && !shared)) throw BadWorkbook(texts::formulaGroupFlag);
    }

    // A flag cell with no record gets one, placed in its row in column order.
    void insert(const SerialTable::Row& r) {
        const auto& cells = t_.sheet.cells;
        const Cell* before = nullptr;
        const Cell* last = nullptr;
        // The serial's own format is the fallback when no other row has a flag cell.
        std::uint16_t xf = cells[r.serial].xf;
        const Cell* nearest = nullptr;
        for (const Cell& c : cells) {
            if (c.row == r.row) {
                // Finds the first record to the right of the flag column, where the new one goes
                // in front, and the end of the row's last group, used when the flag is the
                // rightmost cell. Going by lastOfGroup avoids separating a cell from the records
                // that belong to it.
                if (c.col > t_.flagCol && (!before || c.record < before->record)) before = &c;
                if (!last || c.lastOfGroup > last->lastOfGroup) last = &c;
            } else if (c.col == t_.flagCol && c.row > t_.headerRow) {
                // The format of the nearest flag above, else below.
                const auto distance = [&](const Cell& x) { return x.row < r.row ? r.row - x.row : 0x20000 + x.row; };
                // The 0x20000 exceeds any row distance, so a flag above wins over one below. For
                // row 10, row 7 scores 3 and row 11 scores 131083.
                if (!nearest || distance(c) < distance(*nearest)) nearest = &c;
            }
        }
        if (nearest) xf = nearest->xf;
        const std::string bytes = one(r.row, t_.flagCol, xf, textColumn_);
        if (before) {
            edit_.insertBefore(before->record, bytes);
        } else {
            // Relies on the row having at least one cell, as its serial does; otherwise last would
            // be null.
            edit_.insertAfter(last->lastOfGroup, bytes);
        }
    }

    // DIMENSIONS and the row's ROW record cover the flag's column.
    void grow(std::uint16_t row) {
        const std::uint16_t col = t_.flagCol;
        for (std::size_t i : t_.sheet.rowRecords) {
            const Record& r = record(i);
            if (le16(r.body, 0) != row) continue;
            std::uint16_t first = le16(r.body, 2), end = le16(r.body, 4);
            // Equal bounds mean an empty row, whose range must start at the flag and not stretch
            // from the old bound. The end is one past the last column: flag column 3 gives 3 to 4.
            if (first == end) first = end = col;
            // When the row's range already covers the column, DIMENSIONS is left alone as well.
            if (col >= first && col < end) return;
            std::string body(r.body);
            put16(body, 2, std::min(first, col));
            put16(body, 4, std::max<std::uint32_t>(end, col + 1u));
            edit_.replace(i, makeRecord(rt::Row, body));
        }
        // SIZE_MAX stands for a sheet without a DIMENSIONS record.
        if (t_.sheet.dimensions == SIZE_MAX) return;
        // Continues from the range widened for an earlier row, if there is one; substr(4) skips
        // the record header that makeRecord put in front.
        std::string body = dimensions_ ? dimensions_->substr(4) : std::string(record(t_.sheet.dimensions).body);
        const std::uint32_t firstRow = le32(body, 0), endRow = le32(body, 4);
        const std::uint16_t firstCol = le16(body, 8), endCol = le16(body, 10);
        if (row >= firstRow && row < endRow && col >= firstCol && col < endCol) return;
        // Ends are exclusive: a flag at row 12, column 3 needs an end row of at least 13 and an
        // end column of at least 4.
        put32(body, 0, std::min<std::uint32_t>(firstRow, row));
        put32(body, 4, std::max<std::uint32_t>(endRow, row + 1u));
        put16(body, 8, std::min(firstCol, col));
        put16(body, 10, std::max<std::uint32_t>(endCol, col + 1u));
        dimensions_ = makeRecord(rt::Dimensions, body);
    }

    const WorkbookFile& wb_;
    const SerialTable& t_;
    StreamEdit edit_;
    // Index of "1" in the shared strings, or unset when the workbook has no such string.
    std::optional<std::uint32_t> sstOne_;
    bool textColumn_ = false;
    // The widened DIMENSIONS record, header included; unset while no row has needed it.
    std::optional<std::string> dimensions_;
};

// The new file must read back with the same rows, the serial's flags burned and every other
// flag as it was, and with every sheet that began where the sheet list said still doing so.
void verify(const std::string& file, const WorkbookFile& old, const SerialTable& before, std::string_view serial) {
    const auto bad = [](const std::string& what) { throw MarkVerifyFailed(what); };
    try {
        WorkbookFile wb(file);
        const SerialTable after = readSerialTable(wb.records);
        // Must come before the loop, which uses the same index in both tables.
        if (after.rows.size() != before.rows.size()) bad("row count changed");
        for (std::size_t i = 0; i < before.rows.size(); ++i) {
            const std::string s = before.serialOf(before.rows[i]);
            if (after.serialOf(after.rows[i]) != s) bad("serial changed");
            const CellValue was = before.flagOf(before.rows[i]), now = after.flagOf(after.rows[i]);
            // Text and state are both compared because either can hide a change:
            // 1.0000000000000002 also prints as "1" but is free, while 2 and 3 are both free but
            // print differently.
            if (s == serial ? flagState(now) != FlagState::Burned
                            : plainText(now) != plainText(was) || flagState(now) != flagState(was)) {
                bad("flag of row " + std::to_string(before.rows[i].row) + " changed: " + plainText(was) + " -> " +
                    plainText(now));
            }
        }
        if (after.globals.sheets.size() != before.globals.sheets.size()) bad("sheet list changed");
        for (std::size_t k = 0; k < after.globals.sheets.size(); ++k) {
            const SheetEntry& sheet = after.globals.sheets[k];
            // Takes the first record at or after the listed position; the check below then wants
            // it exactly there and of type BOF.
            const auto bof = std::find_if(wb.records.begin(), wb.records.end(),
                                          [&](const Record& r) { return r.offset >= sheet.position; });
            // A sheet whose listed position held no BOF in the old file is not checked, so an
            // oddity that was there before does not block the mark.
            const bool wasThere = std::any_of(old.records.begin(), old.records.end(), [&](const Record& r) {
                return r.offset == before.globals.sheets[k].position && r.type == rt::Bof;
            });
            if (wasThere && (bof == wb.records.end() || bof->offset != sheet.position || bof->type != rt::Bof)) {
                bad("sheet " + sheet.name + " no longer where the sheet list says");
            }
        }
    } catch (const BadWorkbook& e) {
        // A file the reader rejects counts as a failed verification, so the caller can tell it
        // from a bad input workbook.
        throw MarkVerifyFailed(std::string("marked workbook unreadable: ") + e.what());
    }
}

}  // namespace

MarkResult markInWorkbook(std::string_view fileBytes, std::string_view serial) {
    const WorkbookFile wb(fileBytes);
    const SerialTable table = readSerialTable(wb.records);
    Marker marker(wb, table);
    MarkResult result;
    for (const SerialTable::Row& r : table.rows) {
        if (table.serialOf(r) != serial) continue;
        // Counts each row with the serial, burned or not. With two such rows, one already burned,
        // rows is 2 and one flag is edited.
        ++result.rows;
        marker.mark(r);
    }
    marker.finish();
    // With no edits, file stays unset: rows is 0 if the serial was not found, more if its flags
    // were all burned already.
    if (marker.edit().empty()) return result;
    result.file = wb.container->withStream(wb.streamEntry, marker.edit().apply());
    // Throws on any mismatch, so the caller does not receive a file that failed the check.
    verify(*result.file, wb, table, serial);
    return result;
}

}  // namespace serials
