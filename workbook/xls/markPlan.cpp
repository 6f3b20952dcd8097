#include "workbook/xls/markPlan.h"

#include <algorithm>
#include <cstdint>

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
        sheetRecord = std::max({sheetRecord, r.serial.record, r.flag.exists() ? r.flag.record : std::uint32_t{0}});
    }
    void restart() override { *this = Rows(serial); }

    std::string_view serial;
    std::optional<std::vector<std::uint32_t>> shared;  // the shared strings that read it
    std::size_t numbers = 0, texts = 0, place = 0;
    std::vector<RowCells> toMark;
    std::vector<std::size_t> marked;  // their places among the list's rows
    std::optional<std::string> firstFlag;
    bool burned = false;            // any of them
    std::uint32_t sheetRecord = 0;  // the last record of sheet1 met, where one is
};

MarkPlan::MarkPlan(std::string_view fileBytes, std::string_view serial)
    : fileBytes_(fileBytes),
      wb_(fileBytes),
      rows_(std::make_unique<Rows>(serial)),
      table_(readSerialTable(wb_.stream(), rows_.get())) {
    FlagEdits flags(table_, rows_->texts > rows_->numbers);
    for (const RowCells& r : rows_->toMark) flags.mark(r);
    const StreamEdit& edit = flags.finish();
    if (edit.empty()) return;
    movedSharedFormulas_ = flags.movedSharedFormulas();
    // Edits are placed by sheet1's records, positions moved by the whole stream's: the two must agree.
    const auto known =
        rows_->sheetRecord > table_.sheetPosition ? std::optional<std::size_t>(rows_->sheetRecord) : std::nullopt;
    if (!sheetInPlace(table_.stream, table_.sheetPosition, known)) failDamaged("工作表的位置无效");
    file_ = wb_.container().withStream(wb_.streamEntry(), edit.apply());
}

MarkPlan::~MarkPlan() = default;

std::size_t MarkPlan::rows() const { return rows_->toMark.size(); }

SerialStatus MarkPlan::status() const {
    return serialStatus(rows_->toMark.size(), rows_->burned);
}

const std::optional<std::string>& MarkPlan::firstFlag() const { return rows_->firstFlag; }

// What was written is compared with the pieces it was written from. Where the mark rewrote
// records in place, those records are judged again and the rest is the old file's; anything else
// is read back in full and compared row by row with the old file.
void MarkPlan::verify(std::string_view newFile) const {
    std::vector<Pieces::Span> changed;
    if (!file_->same(newFile, fileBytes_, changed)) throw MarkVerifyFailed("the written file differs from its pieces");
    const std::string_view stream = wb_.stream();
    const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const bool inFile = address(stream.data()) >= address(fileBytes_.data()) &&
                        address(stream.data()) + stream.size() <= address(fileBytes_.data()) + fileBytes_.size();
    if (inFile && newFile.size() == fileBytes_.size() && !movedSharedFormulas_) {
        // The stream lies in the file in one piece: the changes, if all within it, are its own.
        const std::size_t start = address(stream.data()) - address(fileBytes_.data());
        bool inStream = true;
        for (Pieces::Span& c : changed) {
            if (c.at < start || c.at + c.length > start + stream.size()) {
                inStream = false;
                break;
            }
            c.at -= start;
        }
        if (inStream && verifyRewrittenRecords(newFile.substr(start, stream.size()), table_, rows_->toMark, changed))
            return;
    }
    verifyMarked(newFile, table_, rows_->marked, sheetsInPlace(table_.stream, table_.globals.sheets),
                 movedSharedFormulas_);
}

}  // namespace serials
