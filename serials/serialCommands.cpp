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

#include "../app/form.h"
#include "../device/libraryText.h"
#include "../device/usbdll.h"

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
    const SheetAnswer next = RunSheetQuery(qrySel, SheetStatement::FirstFreeSerial);
    if (next.rows > 0) {
        SetText(Edit2, widen(*next.value));
    } else {
        ShowMessage(L"没有有效的序列号。");
        SetText(Edit2, L"");
    }
}

std::optional<std::string> TForm1::ReadSerialFlag(const std::string& serial) {
    const SheetAnswer flag = RunSheetQuery(qrySel, SheetStatement::FlagOfSerial, serial);
    return flag.rows > 0 ? flag.value : std::nullopt;
}

serials::PreparedMark TForm1::PrepareSerialMark(const std::string& serial) { return qrySel.PrepareMarkBurned(serial); }

void TForm1::MarkSerialBurned(serials::PreparedMark& mark) { mark.commit(); }

void TForm1::Button8Click() {
    const auto buffer = std::make_unique<char[]>(LibraryTextBufferSize);
    if (GetSerialNo(0, buffer.get()) == 0)
        SetText(Label8, L"当前话机序列号：" + fromAnsi(textInBuffer(buffer.get(), LibraryTextBufferSize)));
    else
        SetText(Label8, L"返回序列号失败!-1");
}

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
    const std::string serial = narrow(typed);

    // The lock is let go before any message box waits for the operator.
    std::optional<serials::WorkbookLock> lock;
    std::optional<serials::PreparedMark> mark;
    bool noWorkbook = false;
    try {
        lock.emplace(qrySel.Path());
        const auto flag = ReadSerialFlag(serial);
        if (flag && *flag == "1") {
            lock.reset();
            ShowMessage(L"该序列号已烧录，系统自动为你获取一个新的序列号。");
            LoadNextSerial();
            return;
        }
        // A workbook that could not take the mark (read-only, open in another program, a flag
        // cell that cannot be rewritten) stops the write here, before the phone holds the serial.
        mark.emplace(PrepareSerialMark(serial));
    } catch (const serials::WorkbookMissing&) {
        // Only when no workbook was ever picked and there is none at the initial path does
        // the serial go to the phone unchecked; a picked workbook that is gone is an error.
        if (!Text(Edit5).empty()) throw;
        lock.reset();
        noWorkbook = true;
    }

    if (SetSerialNo(0, text->c_str()) != 0) {
        lock.reset();
        ShowMessage(L"设置失败!");
        return;
    }
    if (noWorkbook) {
        ShowMessage(L"设置成功。");
        return;
    }
    try {
        MarkSerialBurned(*mark);
    } catch (const serials::WorkbookError&) {
        // The serial is in the phone: say so, then the general error report names the serial,
        // the workbook and the cause, so the operator can mark it by hand.
        lock.reset();
        ShowMessage(L"设置成功。");
        throw;
    }
    lock.reset();
    ShowMessage(L"设置成功。");
    LoadNextSerial();
}
