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

#include <memory>
#include <stdexcept>

#include "common/textConversion.h"
#include "common/waitCursor.h"
#include "device/libraryText.h"
#include "serials/writeSerial.h"
#include "view/consoleTexts.h"
#include "view/libraryTextOrRefuse.h"

namespace serials {

void SerialCommands::Button21Click() {
    form_.OpenWorkbook(OpenD_FileName);
    // After a cancel the dialog still holds the name chosen the time before, if any.
    form_.SetText(Edit5, OpenD_FileName);
    if (form_.Text(Edit5).empty()) return;
    qrySel.Close();
    qrySel.SetConnection(narrow(form_.Text(Edit5)));
    trace::traceListPicked(log_, narrow(form_.Text(Edit5)));
    LoadNextSerial();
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
// checked by the window.
class LibraryWrite : public PhoneWrite {
public:
    LibraryWrite(PhonePort& phone, const LibraryText& text) : phone_(phone), text_(text) {}
    bool write(std::string_view) override { return phone_.SetSerialNo(0, text_.c_str()) == 0; }

private:
    PhonePort& phone_;
    const LibraryText& text_;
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
    switch (result.outcome) {
    case WriteOutcome::NotASerial: form_.ShowMessage(console_texts::notASerial); return;
    case WriteOutcome::Burned:
        form_.ShowMessage(console_texts::serialBurned);
        LoadNextSerial();
        return;
    case WriteOutcome::ListUnusable: throw std::runtime_error(result.error);
    case WriteOutcome::PhoneRefused: form_.ShowMessage(console_texts::setFailed); return;
    case WriteOutcome::RefusedMarked:
        // Not in the phone, but burned in the list: the general error report names the serial,
        // the list and the cause, so the operator can free it by hand.
    case WriteOutcome::RefusedUncertain:
        // Not in this phone; whether it is free or in another phone is not known: the report
        // says so, and never to free it.
        form_.ShowMessage(console_texts::setFailed);
        throw std::runtime_error(result.error);
    case WriteOutcome::WrittenUnchecked: form_.ShowMessage(console_texts::setSucceeded); return;
    case WriteOutcome::Written:
        form_.ShowMessage(console_texts::setSucceeded);
        LoadNextSerial();
        return;
    }
}

}  // namespace serials
