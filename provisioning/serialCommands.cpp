// Picking the workbook, reading the phone's serial number, and writing serial numbers from the
// workbook into phones.
//
// Writing must never put one serial into two phones. So: a serial the list marks as burned is
// never sent; a serial is marked burned before it is sent, so whatever stops the mark stops the
// write, and no failure after the mark frees it for another phone; a refused write takes the mark
// back; the check, the mark and the write run while the serial is held, so two consoles on one
// list cannot both take it; and only where there is no list at all does a serial go to the phone
// unchecked.
#include "provisioning/serialCommands.h"

#include <shellapi.h>

#include <memory>
#include <stdexcept>

#include "common/textConversion.h"
#include "common/waitCursor.h"
#include "device/libraryText.h"
#include "provisioning/journalFile.h"
#include "serials/serialTexts.h"
#include "serials/writeSerial.h"
#include "view/consoleTexts.h"
#include "view/libraryTextOrRefuse.h"

namespace serials {

SerialCommands::SerialCommands(FormView& form, PhonePort& phone, trace::EventLog& log)
    : form_(form), phone_(phone), journal_(journal_file::defaultFolder()), log_(log) {}

void SerialCommands::Button21Click() {
    form_.OpenWorkbook(OpenD_FileName);
    // After a cancel the dialog still holds the name chosen the time before, if any.
    form_.SetText(Edit5, OpenD_FileName);
    if (form_.Text(Edit5).empty()) return;
    qrySel.SetConnection(narrow(form_.Text(Edit5)));
    trace::traceListPicked(log_, narrow(form_.Text(Edit5)));
    LoadNextSerial();
    ShowSerialsLeft();
}

void SerialCommands::LoadNextSerial() {
    std::optional<std::string> next;
    {
        const WaitCursor busy;
        next = tracedList_.nextFree();
    }
    if (next) {
        form_.SetText(Edit2, widen(*next));
    } else {
        form_.ShowMessage(console_texts::noFreeSerial);
        form_.SetText(Edit2, L"");
    }
}

void SerialCommands::Button8Click() {
    const auto buffer = std::make_unique<char[]>(LibraryTextCapacity);
    if (phone_.GetSerialNo(0, buffer.get()) == 0)
        form_.SetText(Label8, console_texts::phoneSerial + fromAnsi(textInBuffer(buffer.get(), LibraryTextCapacity)));
    else
        form_.SetText(Label8, console_texts::phoneSerialFailed);
}

namespace {

// The phone's side of a write: the serial as the library takes it, already converted and
// checked by the window, and the phone's serial read back as the library gives it.
class LibraryWrite : public PhoneWrite {
public:
    LibraryWrite(PhonePort& phone, const LibraryText& text) : phone_(phone), text_(text) {}
    bool write(std::string_view) override {
        sent_ = phone_.SetSerialNo(0, text_.c_str()) == 0;
        return sent_;
    }
    std::optional<PhoneSerial> read() override {
        const auto buffer = std::make_unique<char[]>(LibraryTextCapacity);
        if (phone_.GetSerialNo(0, buffer.get()) != 0) return std::nullopt;
        const std::string_view held = textInBuffer(buffer.get(), LibraryTextCapacity);
        return PhoneSerial{narrow(fromAnsi(held)), sent_ && held == std::string_view(text_.c_str(), text_.size())};
    }
    void pause(unsigned milliseconds) override { phone_.Wait(milliseconds); }

private:
    PhonePort& phone_;
    const LibraryText& text_;
    bool sent_ = false;
};

}  // namespace

void SerialCommands::Button7Click() {
    const std::wstring typed = form_.Text(Edit2);
    if (typed.empty()) {
        form_.ShowMessage(console_texts::enterSerial);
        form_.Focus(Edit2);
        return;
    }
    // A serial the phone would hold cut or mangled must not be marked as burned in full.
    const auto text = LibraryTextOrRefuse(form_, typed, console_texts::serial);
    if (!text) return;

    LibraryWrite phone(phone_, *text);
    WriteResult result;
    {
        const WaitCursor busy;  // the list may be a database server, the phone slow
        result = writeSerial(tracedList_, phone, narrow(typed));
    }
    trace::traceOutcome(log_, result);
    if (result.outcome == WriteOutcome::NotASerial) {
        form_.ShowMessage(console_texts::notASerial);
        return;
    }
    const bool written = result.outcome == WriteOutcome::Written || result.outcome == WriteOutcome::WrittenUnchecked;
    if (written) ShowReadBack(result);

    // What the operator is shown, into the journal first: a message box may be left open, the
    // console killed meanwhile.
    const std::wstring message = Message(result, typed);
    std::wstring note = message;
    if (!result.error.empty()) note += (note.empty() ? L"" : L"\n") + widen(result.error);
    const std::string list = result.outcome == WriteOutcome::WrittenUnchecked ? std::string() : qrySel.Path();
    const std::string journalFailure = journal_.record(result, narrow(typed), list, narrow(note));
    if (!journalFailure.empty()) form_.ShowMessage(widen(journalFailure));

    if (!message.empty()) form_.ShowMessage(message);
    if (!result.error.empty()) {
        // Not in the phone, yet the serial may stay burned in the list: the count is shown as the
        // list has it now (none when it cannot say), and the write's own failure is reported.
        if (result.outcome == WriteOutcome::RefusedMarked || result.outcome == WriteOutcome::RefusedUncertain) {
            try {
                ShowSerialsLeft();
            } catch (const std::exception&) {
                form_.SetSerialPanel(FormView::SerialPanel::Left, L"");
            }
        }
        throw std::runtime_error(result.error);
    }
    if (written && result.readBack == ReadBack::Equal) ++written_;
    if (result.outcome == WriteOutcome::Burned || result.outcome == WriteOutcome::Written) LoadNextSerial();
    if (result.outcome != WriteOutcome::PhoneRefused) ShowSerialsLeft();
}

std::wstring SerialCommands::Message(const WriteResult& result, const std::wstring& serial) const {
    namespace t = console_texts;
    switch (result.outcome) {
    case WriteOutcome::NotASerial: return t::notASerial;
    case WriteOutcome::Burned: return t::serialBurned;
    case WriteOutcome::ListUnusable:
    case WriteOutcome::MarkFailed: return {};  // the general error report names the list and the cause
    case WriteOutcome::PhoneRefused:
    case WriteOutcome::RefusedMarked:
        // Not in the phone, but burned in the list: the general error report names the serial,
        // the list and the cause, so the operator can free it by hand.
    case WriteOutcome::RefusedUncertain:
        // Not in this phone; whether it is free or in another phone is not known: the report
        // says so, and never to free it.
        return t::setFailed;
    case WriteOutcome::Written:
    case WriteOutcome::WrittenUnchecked: break;
    }
    // Only a serial the list marked is sure never to be offered again.
    const bool marked = result.outcome == WriteOutcome::Written && result.listed;
    const std::wstring burned = marked ? t::staysBurned : L"";
    switch (result.readBack) {
    case ReadBack::Differs:
        return t::writtenSerial + serial + t::readBackAs + widen(result.after.value_or("")) + t::readBackAsEnd + burned +
               t::checkPhone;
    case ReadBack::Unreadable: return t::writtenSerial + serial + t::notReadBack + burned + t::checkPhoneWithRead;
    case ReadBack::NotRead:
    case ReadBack::Equal: break;
    }
    return t::setSucceeded;
}

// Label8 shows what the phone holds now, as 获取序列号 would.
void SerialCommands::ShowReadBack(const WriteResult& result) {
    if (result.after)
        form_.SetText(Label8, console_texts::phoneSerial + widen(*result.after));
    else
        form_.SetText(Label8, console_texts::phoneSerialFailed);
}

void SerialCommands::ShowSerialsLeft() {
    std::optional<std::size_t> left;
    {
        const WaitCursor busy;
        left = qrySel.freeCount();
    }
    std::wstring text;
    if (left) {
        text = console_texts::serialsLeft + std::to_wstring(*left);
        if (*left <= console_texts::kRunningOut) text += console_texts::runningOut;
    }
    form_.SetSerialPanel(FormView::SerialPanel::Left, text);
    form_.SetSerialPanel(FormView::SerialPanel::Written, console_texts::serialsWritten + std::to_wstring(written_));
}

void SerialCommands::OpenJournalFolder() {
    journal_file::makeFolder(journal_.Folder());
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(form_.Handle(), L"open", widen(journal_.Folder()).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) throw std::runtime_error(journal_texts::folderWontOpen(journal_.Folder()));
}

}  // namespace serials
