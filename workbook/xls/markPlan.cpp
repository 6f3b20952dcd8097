#include "workbook/xls/markPlan.h"

#include "workbook/xls/flagEdits.h"
#include "workbook/xls/markVerify.h"
#include "workbook/workbookTexts.h"

namespace serials {
// The rows of the serial, and what the flag column holds, taken while the table is read.
struct MarkPlan::Rows final : RowSink {
    explicit Rows(std::string_view serial) : serial(serial) {}
    void row(const SerialTable& t, const RowCells& r) override {
        numbers += r.flagKind == ValueKind::Number;
        texts += r.flagKind == ValueKind::Text && r.state != FlagState::Empty;
        if (!shared) shared = t.globals.sharedStrings.find(serial);
        if (holdsSerial(t, r, serial, *shared)) {
            if (toMark.empty()) firstFlag = plainText(t.flagOf(r));
            burned = burned || r.state == FlagState::Burned;
            marked.push_back(place);
            toMark.push_back(r);
        }
        ++place;
    }
    void restart() override { *this = Rows(serial); }

    std::string_view serial;
    std::optional<std::vector<std::uint32_t>> shared;  // the shared strings that read it
    std::size_t numbers = 0, texts = 0, place = 0;
    std::vector<RowCells> toMark;
    std::vector<std::size_t> marked;  // their places among the list's rows
    std::optional<std::string> firstFlag;
    bool burned = false;  // any of them
};

MarkPlan::MarkPlan(std::string_view fileBytes, std::string_view serial)
    : wb_(fileBytes), rows_(std::make_unique<Rows>(serial)), table_(readSerialTable(wb_.stream(), rows_.get())) {
    FlagEdits flags(table_, rows_->texts > rows_->numbers);
    for (const RowCells& r : rows_->toMark) flags.mark(r);
    const StreamEdit& edit = flags.finish();
    if (edit.empty()) return;
    movedSharedFormulas_ = flags.movedSharedFormulas();
    // Edits are placed by sheet1's records, positions moved by the whole stream's: the two must agree.
    inPlace_ = sheetsInPlace(table_.stream, table_.globals.sheets);
    const auto& sheets = table_.globals.sheets;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        if (sheets[k].position == table_.sheetPosition && !inPlace_[k]) failDamaged("工作表的位置无效");
    }
    file_ = wb_.container().withStream(wb_.streamEntry(), edit.apply());
}

MarkPlan::~MarkPlan() = default;

std::size_t MarkPlan::rows() const { return rows_->toMark.size(); }

SerialStatus MarkPlan::status() const {
    return serialStatus(rows_->toMark.size(), rows_->burned);
}

const std::optional<std::string>& MarkPlan::firstFlag() const { return rows_->firstFlag; }

void MarkPlan::verify(std::string_view newFile) const {
    verifyMarked(newFile, table_, rows_->marked, inPlace_, movedSharedFormulas_);
}

}  // namespace serials
