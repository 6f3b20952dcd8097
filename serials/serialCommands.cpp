// Picking the workbook, reading the phone's serial number, and writing serial numbers from the
// workbook into phones.
//
// Writing must never put one serial into two phones, nor leave a written serial unmarked
// without saying so. So: a serial the workbook marks as burned is never sent; the mark is worked
// out in full before the phone is written, so whatever can be known to stop it stops the write
// instead; one click sends a serial at most once; the check, the write and the mark run under
// the workbook's lock, so two consoles on one workbook cannot both take the same serial; and
// only where there is no workbook at all does a serial go to the phone unchecked.
#include <memory>
#include <optional>
#include <stdexcept>

#include "../app/form.h"
#include "../device/libraryText.h"
#include "../device/usbdll.h"
#include "writeSerial.h"

void TForm1::Button21Click() {
    dialogs_.openWorkbook(handle_, OpenD_FileName);
    // After a cancel the dialog still holds the name chosen the time before, if any.
    SetText(Edit5, OpenD_FileName);
    if (Text(Edit5).empty()) return;
    qrySel.Close();
    qrySel.SetConnection(narrow(Text(Edit5)));
    LoadNextSerial();
}

void TForm1::LoadNextSerial() {
    const auto next = qrySel.nextFree();
    if (next) {
        SetText(Edit2, widen(*next));
    } else {
        ShowMessage(L"没有有效的序列号。");
        SetText(Edit2, L"");
    }
}

void TForm1::Button8Click() {
    const auto buffer = std::make_unique<char[]>(LibraryTextBufferSize);
    if (GetSerialNo(0, buffer.get()) == 0)
        SetText(Label8, L"当前话机序列号：" + fromAnsi(textInBuffer(buffer.get(), LibraryTextBufferSize)));
    else
        SetText(Label8, L"返回序列号失败!-1");
}

namespace {

// The phone's side of a write: the serial as the library takes it, already converted and
// checked by the window.
class LibraryWrite : public serials::PhoneWrite {
public:
    explicit LibraryWrite(const LibraryText& text) : text_(text) {}
    bool write(std::string_view) override { return SetSerialNo(0, text_.c_str()) == 0; }

private:
    const LibraryText& text_;
};

}  // namespace

void TForm1::Button7Click() {
    const std::wstring typed = Text(Edit2);
    if (typed.empty()) {
        ShowMessage(L"请输入有效的序列号!");
        SetFocus(Item(Edit2));
        return;
    }
    // A serial the phone would hold cut or mangled must not be marked as burned in full.
    const auto text = LibraryTextOrRefuse(typed, L"序列号");
    if (!text) return;

    LibraryWrite phone(*text);
    const serials::WriteResult result = serials::writeSerial(qrySel, phone, narrow(typed));
    switch (result.outcome) {
    case serials::WriteOutcome::NotASerial: ShowMessage(L"序列号含有无法作为序列号的字符，未发送到话机。"); return;
    case serials::WriteOutcome::Burned:
        ShowMessage(L"该序列号已烧录，系统自动为你获取一个新的序列号。");
        LoadNextSerial();
        return;
    case serials::WriteOutcome::ListUnusable: throw std::runtime_error(result.error);
    case serials::WriteOutcome::PhoneRefused: ShowMessage(L"设置失败!"); return;
    case serials::WriteOutcome::WrittenUnchecked: ShowMessage(L"设置成功。"); return;
    case serials::WriteOutcome::WrittenUnmarked:
        // The serial is in the phone: say so, then the general error report names the serial,
        // the list and the cause, so the operator can mark it by hand.
        ShowMessage(L"设置成功。");
        throw std::runtime_error(result.error);
    case serials::WriteOutcome::Written:
        ShowMessage(L"设置成功。");
        LoadNextSerial();
        return;
    }
}
