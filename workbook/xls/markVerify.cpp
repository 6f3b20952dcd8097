#include "workbook/xls/markVerify.h"

#include <algorithm>
#include <cmath>

#include "workbook/xls/bytes.h"
#include "workbook/xls/markPlan.h"
#include "workbook/xls/sharedFormula.h"
#include "workbook/xls/workbookFile.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace {

[[noreturn]] void bad(const std::string& what) { throw MarkVerifyFailed(what); }

bool sameValue(const CellValue& a, const CellValue& b) {
    const bool sameNumber = a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    return a.kind == b.kind && sameNumber && a.text == b.text;
}

// Whether two cells hold the same value; the same shared string needs no making.
bool sameCell(const CellReader& was, CellRef a, const CellReader& now, CellRef b) {
    if (a.exists() && b.exists()) {
        const Record x = recordAt(was.stream(), a.record), y = recordAt(now.stream(), b.record);
        if (x.type == rt::LabelSst && y.type == rt::LabelSst && le32(x.body, 6) == le32(y.body, 6)) return true;
        return sameValue(was.value(x, a.slot), now.value(y, b.slot));
    }
    return sameValue(was.value(a), now.value(b));
}

}  // namespace

std::vector<bool> sheetsInPlace(std::string_view stream, const std::vector<SheetEntry>& sheets) {
    std::vector<bool> found(sheets.size(), false);
    RecordWalk walk(substreams(stream));
    for (Record r; walk.next(r);) {
        if (r.type != rt::Bof) continue;
        for (std::size_t k = 0; k < sheets.size(); ++k) found[k] = found[k] || sheets[k].position == r.offset;
    }
    return found;
}

bool sheetInPlace(std::string_view stream, std::size_t position, std::optional<std::size_t> known) {
    // As substreams() walks: a record past the end, or anything but a BOF between substreams,
    // ends the stream's records; the sheet counts once the substream holding it is closed.
    std::size_t at = 0;
    int depth = 0;
    bool found = false;
    while (hasRecordAt(stream, at)) {
        const std::size_t length = le16(stream, at + 2);
        const std::uint16_t type = le16(stream, at);
        if (stream.size() - at - 4 < length || (depth == 0 && type != rt::Bof)) return false;
        if (at > position && !found) return false;  // walked past it
        if (at == position) {
            if (type != rt::Bof) return false;
            found = true;
            if (depth == 0 && known && *known > at) {  // the sheet's own walk went this way
                at = *known;
                depth = 1;
                continue;
            }
        }
        depth += type == rt::Bof ? 1 : type == rt::Eof ? -1 : 0;
        at += 4 + length;
        if (depth == 0 && found) return true;
    }
    return false;
}

namespace {

// Compares the new rows, as they are read, with the old ones, walked alongside. What differs is
// told at the end: rows that come again from the first, sorted, count instead.
class SameRows : public RowSink {
public:
    SameRows(const SerialTable& before, const std::vector<std::size_t>& marked) : before_(before), marked_(marked) {
        restart();
    }
    void row(const SerialTable& after, const RowCells& a) override {
        RowCells b;
        if (fault_) return;
        if (!was_->next(b)) {
            fault_ = "row count changed";
            return;
        }
        const CellReader was = before_.cells(), now = after.cells();
        const bool isMarked = nextMarked_ != marked_.end() && *nextMarked_ == place_;
        nextMarked_ += isMarked;
        ++place_;
        if (a.row != b.row || !sameCell(was, b.serial, now, a.serial)) {
            fault_ = "serial changed";
        } else if (isMarked ? a.state != FlagState::Burned : !sameCell(was, b.flag, now, a.flag)) {
            fault_ = "flag of row " + std::to_string(b.row) + " changed: " + plainText(was.value(b.flag)) + " -> " +
                     plainText(now.value(a.flag));
        }
    }
    void restart() override {
        was_.emplace(before_);
        nextMarked_ = marked_.begin();
        place_ = 0;
        fault_.reset();
    }
    void finish() {
        RowCells b;
        if (!fault_ && was_->next(b)) fault_ = "row count changed";
        if (fault_) bad(*fault_);
    }

private:
    const SerialTable& before_;
    const std::vector<std::size_t>& marked_;
    std::optional<RowWalk> was_;
    std::vector<std::size_t>::const_iterator nextMarked_;
    std::size_t place_ = 0;
    std::optional<std::string> fault_;
};

}  // namespace

void verifyMarked(std::string_view newFile, const SerialTable& before, const std::vector<std::size_t>& marked,
                  const std::vector<bool>& wasInPlace, bool sharedFormulas) {
    try {
        const WorkbookFile wb(newFile);
        SameRows rows(before, marked);
        const SerialTable after = readSerialTable(wb.stream(), &rows);
        rows.finish();
        if (after.globals.sharedStrings.records() != before.globals.sharedStrings.records())
            bad("shared strings changed");
        if (after.globals.sheets.size() != before.globals.sheets.size()) bad("sheet list changed");
        if (sharedFormulas) {
            const std::string faults = sharedFormulaFaults(after.stream, after.sheetPosition);
            if (!faults.empty()) bad("shared formulas: " + faults);
        }
        const std::vector<bool> isInPlace = sheetsInPlace(after.stream, after.globals.sheets);
        for (std::size_t k = 0; k < isInPlace.size(); ++k) {
            if (wasInPlace[k] && !isInPlace[k])
                bad("sheet " + after.globals.sheets[k].name + " no longer where the sheet list says");
        }
    } catch (const BadWorkbook& e) {
        throw MarkVerifyFailed(std::string("marked workbook unreadable: ") + e.what());
    }
}

namespace {

std::uint64_t keyOf(CellRef c) { return std::uint64_t{c.record} << 16 | c.slot; }

// Where the cells of the marked rows in rewritten records went: their records and places in the
// new stream, by where they were.
class MovedCells {
public:
    explicit MovedCells(const std::vector<RowCells>& marked) {
        for (const RowCells& r : marked) {
            for (const CellRef c : {r.serial, r.flag}) {
                if (c.exists()) wanted_.push_back(keyOf(c));
            }
        }
        std::sort(wanted_.begin(), wanted_.end());
    }
    bool wanted(CellRef c) const { return std::binary_search(wanted_.begin(), wanted_.end(), keyOf(c)); }
    void add(CellRef was, CellRef now) { moved_.push_back({keyOf(was), now}); }
    void sort() {
        std::sort(moved_.begin(), moved_.end(), [](const Moved& a, const Moved& b) { return a.was < b.was; });
    }
    std::optional<CellRef> of(CellRef c) const {
        const auto m = std::lower_bound(moved_.begin(), moved_.end(), keyOf(c),
                                        [](const Moved& x, std::uint64_t k) { return x.was < k; });
        if (m == moved_.end() || m->was != keyOf(c)) return std::nullopt;
        return m->now;
    }

private:
    struct Moved {
        std::uint64_t was;
        CellRef now;
    };
    std::vector<std::uint64_t> wanted_;
    std::vector<Moved> moved_;
};

}  // namespace

bool verifyRewrittenRecords(std::string_view now, const SerialTable& before, const std::vector<RowCells>& marked,
                            const std::vector<Pieces::Span>& changed) {
    const std::string_view was = before.stream;
    if (now.size() != was.size()) return false;
    std::vector<std::uint64_t> flags;  // the marked flags, by record and place
    for (const RowCells& r : marked) {
        if (r.flag.exists()) flags.push_back(keyOf(r.flag));
    }
    std::sort(flags.begin(), flags.end());
    const auto isMarkedFlag = [&](CellRef c) { return std::binary_search(flags.begin(), flags.end(), keyOf(c)); };
    std::vector<std::size_t> rewritten;  // the records the changes lie in, each once
    for (const Pieces::Span& c : changed) {
        const auto holder = std::upper_bound(flags.begin(), flags.end(), std::uint64_t{c.at} << 16 | 0xFFFF);
        if (holder == flags.begin()) return false;
        const Record r = recordAt(was, *(holder - 1) >> 16);
        if (c.at + c.length > r.end() || !cellSpan(r)) return false;
        if (rewritten.empty() || rewritten.back() != r.offset) rewritten.push_back(r.offset);
    }
    try {
        SerialTable after = before;  // the same shared strings, which the mark left as they were
        after.stream = now;
        const CellReader wasCells = before.cells(), nowCells = after.cells();
        MovedCells moved(marked);
        for (const std::size_t offset : rewritten) {
            // The new records laid over the old one's bytes, cell by cell in the same columns.
            const Record old = recordAt(was, offset);
            const CellSpan span = *cellSpan(old);
            const std::string row = std::to_string(span.row);
            std::size_t col = span.first;
            RecordWalk walk(now.substr(0, old.end()), offset);
            for (Record r; col <= span.last;) {
                if (!walk.next(r)) bad("records of row " + row + " changed");
                const auto cells = cellSpan(r);
                if (!cells || cells->row != span.row || cells->first != col || cells->last > span.last)
                    bad("cells of row " + row + " moved");
                for (; col <= cells->last; ++col) {
                    const CellRef a{static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(col - span.first)};
                    const CellRef b{static_cast<std::uint32_t>(r.offset),
                                    static_cast<std::uint16_t>(col - cells->first)};
                    if (moved.wanted(a)) moved.add(a, b);
                    if (!isMarkedFlag(a) && !sameCell(wasCells, a, nowCells, b)) bad("cell of row " + row + " changed");
                }
                if (col > span.last && r.end() != old.end()) bad("records of row " + row + " changed");
            }
        }
        moved.sort();
        // Every marked row burned: judged again where its flag was rewritten, as read before elsewhere.
        for (const RowCells& r : marked) {
            const auto flag = r.flag.exists() ? moved.of(r.flag) : std::nullopt;
            if (!flag) {
                if (r.state != FlagState::Burned) bad("flag of row " + std::to_string(r.row) + " not marked");
                continue;
            }
            RowCells again = r;
            again.flag = *flag;
            again.serial = moved.of(r.serial).value_or(r.serial);
            if (judgeRow(after, again) != RowKind::Serial || again.state != FlagState::Burned)
                bad("flag of row " + std::to_string(r.row) + " not marked");
        }
    } catch (const BadWorkbook& e) {
        throw MarkVerifyFailed(std::string("marked workbook unreadable: ") + e.what());
    }
    return true;
}

}  // namespace serials
