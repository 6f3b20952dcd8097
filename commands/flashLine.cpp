// Flash, transfer, the flash duration, the outside-line code and the hook-state query.
#include "../app/form.h"
#include "../device/usbdll.h"

// The code is the position of the checked radio button; the last checked one found wins.
int TForm1::DurationCode(ControlId firstRadio) const {
    int code = 0;
    for (int i = 0; i < 5; ++i)
        if (Checked(static_cast<ControlId>(firstRadio + i))) code = i;
    return code;
}

void TForm1::Button9Click() { Flash(0, DurationCode(rb0)); }

void TForm1::Button15Click() { ZhuanBo(0, DurationCode(rb0)); }

void TForm1::Button12Click() { SetFlashTime(0, DurationCode(rb00)); }

void TForm1::Button13Click() {
    const std::wstring code = Text(Edit3);
    if (code.empty()) {
        SetOutcode(0, nullptr);
        return;
    }
    if (const auto text = LibraryTextOrRefuse(code, L"出局码")) SetOutcode(0, text->c_str());
}

void TForm1::Button6Click() {
    switch (QueryPhoneStatus(0)) {
    case 0: SetText(Label6, L"当前话机状态：挂机"); break;
    case 1: SetText(Label6, L"当前话机状态：摘机"); break;
    }
}
