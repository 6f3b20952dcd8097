// Marking a serial in a workbook on disk, worked out in full before anything is written, then
// committed in one step.
#include "serials/serialTexts.h"
#include "workbook/file/fileLayer.h"
#include "workbook/xls/markPlan.h"
#include "workbook/serialBook.h"
#include "workbook/workbookTexts.h"
#include "workbook/xlsx/xlsxMarkPlan.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipArchive.h"

namespace serials {

struct PreparedMark::State {
    std::string path, serial;
    fileLayer::FileContent old;                         // the workbook the mark was worked out on
    std::unique_ptr<FlagMarkPlan> plan;                 // refers to `old`
    std::optional<fileLayer::Replacement> replacement;  // the marked workbook, written and verified
    fileLayer::FileContent written;                     // what it reads back as
    bool committed = false;                             // the marked workbook replaced the old one
};

namespace {

// Runs `work`, turning every failure into a WorkbookError that names the workbook and the cause.
template <class Work>
auto asWorkbookFailure(const std::string& path, const Work& work) {
    try {
        return work();
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(path, e.what()));
    } catch (const MarkVerifyFailed&) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::verifyFailed));
    } catch (const xlsx::MarkMismatch&) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::verifyFailed));
    }
}

// The same, in the mark-failure text that also names the serial: for failures once the serial
// may be in a phone.
template <class Work>
auto asMarkFailure(const std::string& path, std::string_view serial, const Work& work) {
    try {
        return asWorkbookFailure(path, work);
    } catch (const WorkbookMissing& e) {
        throw WorkbookMissing(texts::markFailed(serial, e.what()));
    } catch (const WorkbookError& e) {
        throw WorkbookError(texts::markFailed(serial, e.what()));
    }
}

}  // namespace

// Reads and marks; when anything is to change, the file must be writable now, and the marked
// workbook is written beside it, read back and on disk.
std::unique_ptr<PreparedMark::State> PreparedMark::workOut(const std::string& path, std::string_view serial) {
    auto state = std::make_unique<State>();
    state->path = path;
    state->serial = serial;
    state->old = fileLayer::readShared(path);
    // An .xlsx is a zip package, marked by its own engine; anything else is taken for an .xls.
    if (xlsx::looksLikeZip(state->old.bytes()))
        state->plan = std::make_unique<xlsx::MarkPlan>(state->old.bytes(), serial);
    else
        state->plan = std::make_unique<MarkPlan>(state->old.bytes(), serial);
    if (const auto& file = state->plan->file()) {
        fileLayer::checkWritable(path);
        state->replacement.emplace(path, *file);
        state->written = state->replacement->read();  // while the disk flushes it
        state->plan->verify(state->written.bytes());
        state->replacement->flushed();
    }
    return state;
}

PreparedMark::PreparedMark(std::unique_ptr<State> state) : state_(std::move(state)) {}
PreparedMark::PreparedMark(PreparedMark&&) noexcept = default;
PreparedMark& PreparedMark::operator=(PreparedMark&&) noexcept = default;
PreparedMark::~PreparedMark() = default;

std::size_t PreparedMark::rows() const { return state_->plan->rows(); }

SerialStatus PreparedMark::status() const { return state_->plan->status(); }

void PreparedMark::commit() {
    if (!state_->replacement) return;
    const std::string path = state_->path, serial = state_->serial;
    asMarkFailure(path, serial, [&] {
        // Another program may have saved the workbook since: work the mark out again on what is
        // there now, rather than put back what it replaced.
        for (int attempt = 0; !fileLayer::holds(path, state_->old); ++attempt) {
            if (attempt == 2) throw WorkbookError(texts::aboutWorkbook(path, texts::keepsChanging));
            state_ = workOut(path, serial);  // the old replacement goes
            if (status() == SerialStatus::Burned)
                throw WorkbookError(texts::aboutWorkbook(path, texts::burnedMeanwhile));
            if (!state_->replacement) return;
        }
        state_->replacement->replace();
        state_->committed = true;
    });
}

void PreparedMark::undo() {
    if (!state_->committed) return;
    const std::string& path = state_->path;
    try {
        asWorkbookFailure(path, [&] {
            // Putting the old bytes back over what another program saved since would lose that save.
            if (!fileLayer::holds(path, state_->written))
                throw WorkbookError(texts::aboutWorkbook(path, texts::changedSinceMark));
            Pieces old;
            old.refer(state_->old.bytes());
            fileLayer::Replacement back(path, old);
            if (back.read().bytes() != state_->old.bytes()) throw MarkVerifyFailed("the restored workbook differs");
            back.replace();
        });
    } catch (const WorkbookError& e) {
        throw WorkbookError(texts::undoFailed(state_->serial, e.what()));
    }
    state_->committed = false;
}

PreparedMark prepareMark(const std::string& path, std::string_view serial) {
    return PreparedMark(asWorkbookFailure(path, [&] { return PreparedMark::workOut(path, serial); }));
}

std::size_t markSerialBurned(const std::string& path, std::string_view serial) {
    PreparedMark mark = asMarkFailure(path, serial, [&] { return prepareMark(path, serial); });
    mark.commit();
    return mark.rows();
}

}  // namespace serials
