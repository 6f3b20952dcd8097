#include "workbook/xls/flagEdits.h"

#include <algorithm>

#include "workbook/xls/bytes.h"
#include "workbook/xls/sharedFormula.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace {

constexpr std::uint32_t kRkOne = (1 << 2) | 0x02;  // the integer 1
constexpr std::uint16_t kSharedFormula = 0x0008;

[[noreturn]] void refuseFormulaGroup() { throw BadWorkbook(texts::formulaGroupFlag); }

std::string cellHead(std::uint16_t row, std::size_t col, std::uint16_t xf) {
    std::string body;
    append16(body, row);
    append16(body, static_cast<std::uint32_t>(col));
    append16(body, xf);
    return body;
}

}  // namespace

class FlagEdits::Impl {
public:
    Impl(const SerialTable& table, bool textColumn)
        : t_(table), cells_(table.cells()), edit_(table.stream), textColumn_(textColumn) {}

    void mark(const RowCells& r) {
        if (r.state == FlagState::Burned) return;
        if (r.flag.exists()) {
            rewrite(r.flag);
            return;
        }
        Missing m;
        m.row = r;
        missing_.push_back(m);
    }

    // What needs the whole sheet: flag cells that get a record, and the ROW and DIMENSIONS
    // records that must then cover them; shared formulas whose first cell is a flag.
    const StreamEdit& finish() {
        if (missing_.empty() && anchors_.empty()) return edit_;
        if (!anchors_.empty() && !sharedFormulaFaults(t_.stream, t_.sheetPosition).empty()) refuseFormulaGroup();
        std::stable_sort(missing_.begin(), missing_.end(),
                         [](const Missing& a, const Missing& b) { return a.row.row < b.row.row; });
        scanSheet();
        for (const Missing& m : missing_) {
            const std::string bytes = one(m.row.row, t_.flagCol, m.xf(cells_), textColumn_);
            if (m.before) {
                edit_.insertBefore(*m.before, bytes);
            } else {
                edit_.insertAfter(*m.last, bytes);
            }
        }
        growDimensions();
        for (const Anchor& a : anchors_) moveAnchor(a);
        return edit_;
    }

    // Whether a shared formula got another first cell.
    bool movedSharedFormulas() const { return !anchors_.empty(); }

private:
    // A row whose flag cell has no record: one is placed in the row in column order, with the
    // format of the nearest flag above, else below, else the serial's.
    struct Missing {
        RowCells row;
        std::optional<Record> before;  // the row's first record of a cell right of the flag
        std::optional<Record> last;    // the last record of the row's cells, with their groups
        std::optional<std::uint16_t> nearestXf;
        std::uint16_t xf(const CellReader& cells) const {
            if (nearestXf) return *nearestXf;
            return cells.xf(recordAt(cells.stream(), row.serial.record), row.serial.slot);
        }
    };

    // A flag that is the first cell of a shared formula: the cell after it becomes the first.
    struct Anchor {
        Record formula, shrfmla;
        SharedRange range;
        std::string flag;            // the flag's new record
        std::vector<Record> others;  // the formula's other cells, their records in stream order
        unsigned marked = 1;         // the formula's cells that become flags now
    };

    // The flag as a record of the kind the cell held: a number or a text; an empty cell, a
    // truth value or an error takes the kind the column's other flags hold.
    bool asText(const CellValue& v) const {
        if (v.kind == ValueKind::Number) return false;
        if (v.kind == ValueKind::Text) return true;
        return textColumn_;
    }

    std::string one(std::uint16_t row, std::size_t col, std::uint16_t xf, bool text) const {
        std::string body = cellHead(row, col, xf);
        if (!text) {
            put64(body.append(8, '\0'), 6, 0x3FF0000000000000);  // 1.0
            return makeRecord(rt::Number, body);
        }
        if (const auto sstOne = t_.globals.sharedStrings.one()) {
            append32(body, *sstOne);
            return makeRecord(rt::LabelSst, body);
        }
        append16(body, 1);  // an inline text: one character, stored one byte wide
        body += '\0';
        body += '1';
        return makeRecord(rt::Label, body);
    }

    // The records after the cell's own that belong to it.
    std::vector<Record> group(const Record& r) const {
        std::vector<Record> out;
        const Record last = cells_.lastOfGroup(r);
        for (std::size_t at = r.end(); at <= last.offset; at = out.back().end()) out.push_back(recordAt(t_.stream, at));
        return out;
    }

    void dropGroup(const Record& r) {
        for (const Record& k : group(r)) edit_.replace(k, "");
    }

    void rewrite(CellRef c) {
        const Record r = recordAt(t_.stream, c.record);
        const CellSpan span = *cellSpan(r);
        const std::size_t col = span.first + c.slot;
        const std::uint16_t xf = cells_.xf(r, c.slot);
        const bool text = asText(cells_.value(r, c.slot));
        switch (r.type) {
        case rt::Rk: {
            std::string body(r.body);
            put32(body, 6, kRkOne);
            edit_.replace(r, makeRecord(rt::Rk, body));
            return;
        }
        case rt::MulRk: {
            std::string body(r.body);
            put32(body, 6 + 6 * c.slot, kRkOne);
            edit_.replace(r, makeRecord(rt::MulRk, body));
            return;
        }
        case rt::MulBlank: {
            // Blanks before and after the flag keep their record; a single one becomes a BLANK.
            const auto blanks = [&](std::size_t from, std::size_t to) {
                if (from >= to) return std::string();
                std::string body = cellHead(span.row, span.first + from, 0);
                body.resize(4);
                for (std::size_t k = from; k < to; ++k) append16(body, le16(r.body, 4 + 2 * k));
                if (to - from == 1) return makeRecord(rt::Blank, body);
                append16(body, static_cast<std::uint32_t>(span.first + to - 1));
                return makeRecord(rt::MulBlank, body);
            };
            const std::size_t count = span.last - span.first + 1;
            edit_.replace(r, blanks(0, c.slot) + one(span.row, col, xf, text) + blanks(c.slot + 1u, count));
            return;
        }
        case rt::Formula:
            if (firstOfShared(r, one(span.row, col, xf, text))) return;
            refuseIfGroup(r);
            break;
        default: break;
        }
        edit_.replace(r, one(span.row, col, xf, text));
        dropGroup(r);
        rewritten_.push_back(r.offset);
    }

    // The first cell of a shared formula laid out otherwise carries the formula of the whole group,
    // and an array formula or a data table spans cells that cannot change one by one.
    void refuseIfGroup(const Record& r) const {
        const bool shared = le16(r.body, 14) & kSharedFormula;
        const std::uint8_t ptg = r.body.size() > 22 ? static_cast<std::uint8_t>(r.body[22]) : 0;
        bool anchors = false;
        for (const Record& k : group(r)) {
            anchors = anchors || k.type == rt::Array || k.type == rt::Table || k.type == rt::ShrFmla;
        }
        if (anchors || ptg == ptg::Tbl || (ptg == ptg::Exp && !shared)) refuseFormulaGroup();
    }

    // Whether the formula is the first cell of a shared formula that can hand that role on: laid out
    // as writers lay it out (its PtgExp its own cell, its SHRFMLA record right after it and no
    // CONTINUE after that), and filling one row or one column: what is left of a block of more
    // rows and columns is no range. Its move is then due.
    bool firstOfShared(const Record& r, std::string flag) {
        const std::vector<Record> after = group(r);
        if (after.empty() || after[0].type != rt::ShrFmla || (after.size() > 1 && after[1].type == rt::Continue)) {
            return false;
        }
        const auto range = sharedRange(after[0]);
        if (sharedFormulaOf(r) != placeOf(r) || !range || range->first() != placeOf(r)) return false;
        if (range->firstRow != range->lastRow && range->firstCol != range->lastCol) return false;
        anchors_.push_back({r, after[0], *range, std::move(flag), {}, 1});
        return true;
    }

    // The first cell becomes the flag; the formula's next cell becomes its first, with the SHRFMLA
    // record after it and every other cell pointing at it.
    void moveAnchor(const Anchor& a) {
        edit_.replace(a.formula, a.flag);
        dropGroup(a.formula);
        if (a.others.empty()) return;
        const auto next = std::min_element(a.others.begin(), a.others.end(), [](const Record& x, const Record& y) {
            const CellPlace p = placeOf(x), q = placeOf(y);
            return std::pair(p.row, p.col) < std::pair(q.row, q.col);
        });
        const CellPlace first = placeOf(*next);
        for (const Record& cell : a.others) edit_.replace(cell, pointedAt(cell, first));
        edit_.insertAfter(*next, startingAt(a.shrfmla, first, a.marked));
    }

    // The rows come in row order: found by halving, so that many rows cost no more than sorting.
    Missing* missingOf(std::uint16_t row) {
        const auto m = std::lower_bound(missing_.begin(), missing_.end(), row,
                                        [](const Missing& x, std::uint16_t r) { return x.row.row < r; });
        return m == missing_.end() || m->row.row != row ? nullptr : &*m;
    }

    // One pass over the sheet for what the rows being marked need of it.
    void scanSheet() {
        const std::uint16_t col = t_.flagCol;
        std::sort(rewritten_.begin(), rewritten_.end());
        std::vector<FlagFormat> formats;
        SheetWalk walk(t_.stream, t_.sheetPosition);
        for (Record r; walk.next(r);) {
            if (r.type == rt::Row) {
                if (missingOf(le16(r.body, 0))) widenRow(r);
                continue;
            }
            const auto span = cellSpan(r);
            if (!span) continue;
            if (r.type == rt::Formula) sharedCell(r);
            if (Missing* m = missingOf(span->row)) {
                if (span->last > col && !m->before) m->before = r;
                const Record last = cells_.lastOfGroup(r);
                if (!m->last || last.offset > m->last->offset) m->last = last;
            }
            if (col < span->first || col > span->last || span->row <= t_.headerRow) continue;
            formats.push_back({span->row, cells_.xf(r, col - span->first)});
        }
        takeNearestFormats(formats);
    }

    struct FlagFormat {
        std::uint16_t row, xf;
    };

    // Each row without a flag cell takes the format of the nearest flag above it, else below it;
    // of two flags in one row, the first in the sheet.
    void takeNearestFormats(std::vector<FlagFormat>& formats) {
        const auto byRow = [](const FlagFormat& a, const FlagFormat& b) { return a.row < b.row; };
        std::stable_sort(formats.begin(), formats.end(), byRow);
        formats.erase(std::unique(formats.begin(), formats.end(),
                                  [](const FlagFormat& a, const FlagFormat& b) { return a.row == b.row; }),
                      formats.end());
        for (Missing& m : missing_) {
            const FlagFormat here{m.row.row, 0};
            const auto below = std::upper_bound(formats.begin(), formats.end(), here, byRow);
            const auto atOrBelow = std::lower_bound(formats.begin(), formats.end(), here, byRow);
            if (atOrBelow != formats.begin()) {
                m.nearestXf = std::prev(atOrBelow)->xf;
            } else if (below != formats.end()) {
                m.nearestXf = below->xf;
            }
        }
    }

    // A cell of a shared formula whose first cell is a flag: one that stays a formula, or one
    // that becomes a flag too.
    void sharedCell(const Record& r) {
        const auto first = sharedFormulaOf(r);
        if (!first) return;
        for (Anchor& a : anchors_) {
            if (a.range.first() != *first || !a.range.holds(placeOf(r)) || r.offset == a.formula.offset) continue;
            if (std::binary_search(rewritten_.begin(), rewritten_.end(), r.offset)) {
                ++a.marked;
            } else {
                a.others.push_back(r);
            }
        }
    }

    // The row's ROW record covers the flag's column.
    void widenRow(const Record& r) {
        const std::uint16_t col = t_.flagCol;
        std::uint16_t first = le16(r.body, 2), end = le16(r.body, 4);
        if (first == end) first = end = col;
        if (col >= first && col < end) return;
        std::string body(r.body);
        put16(body, 2, std::min(first, col));
        put16(body, 4, std::max<std::uint32_t>(end, col + 1u));
        edit_.replace(r, makeRecord(rt::Row, body));
    }

    // DIMENSIONS covers every flag written.
    void growDimensions() {
        if (!t_.dimensions) return;
        const Record d = recordAt(t_.stream, *t_.dimensions);
        std::string body(d.body);
        const std::uint16_t col = t_.flagCol;
        for (const Missing& m : missing_) {
            const std::uint16_t row = m.row.row;
            const std::uint32_t firstRow = le32(body, 0), endRow = le32(body, 4);
            const std::uint16_t firstCol = le16(body, 8), endCol = le16(body, 10);
            if (row >= firstRow && row < endRow && col >= firstCol && col < endCol) continue;
            put32(body, 0, std::min<std::uint32_t>(firstRow, row));
            put32(body, 4, std::max<std::uint32_t>(endRow, row + 1u));
            put16(body, 8, std::min(firstCol, col));
            put16(body, 10, std::max<std::uint32_t>(endCol, col + 1u));
        }
        if (body != d.body) edit_.replace(d, makeRecord(rt::Dimensions, body));
    }

    const SerialTable& t_;
    const CellReader cells_;
    StreamEdit edit_;
    const bool textColumn_;
    std::vector<Missing> missing_;
    std::vector<Anchor> anchors_;
    std::vector<std::size_t> rewritten_;  // the flag records rewritten, sorted once all are
};

FlagEdits::FlagEdits(const SerialTable& table, bool textColumn) : impl_(std::make_unique<Impl>(table, textColumn)) {}
FlagEdits::~FlagEdits() = default;
void FlagEdits::mark(const RowCells& r) { impl_->mark(r); }
const StreamEdit& FlagEdits::finish() { return impl_->finish(); }
bool FlagEdits::movedSharedFormulas() const { return impl_->movedSharedFormulas(); }

}  // namespace serials
