#include "workbook/xls/markVerify.h"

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

}  // namespace serials
