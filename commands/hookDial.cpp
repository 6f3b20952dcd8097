// Hook control through the two operations looked up by name, and dialling with an optional
// prefix and a wait.
#include <algorithm>
#include <optional>

#include "../app/form.h"
#include "../device/callByName.h"
#include "../device/usbdll.h"
#include "wholeNumber.h"

namespace {
constexpr int32_t MinWaitSeconds = 0, MaxWaitSeconds = 5;
}

void TForm1::CallLibraryFunction(const char* name) {
    switch (callLibraryFunctionByName(name)) {
    case CallByNameResult::Called: break;
    case CallByNameResult::LibraryNotFound: ShowMessage(L"usbdll.dll没有找到"); break;
    case CallByNameResult::FunctionNotFound: ShowMessage(widen(name) + L"函数没有找到"); break;
    }
}

// The hook state is what the phone last reported; the click itself changes nothing.
void TForm1::Button2Click() { CallLibraryFunction(Tag(Button2) == ToggleOff ? "OffHookCtrl" : "HangUpCtrl"); }

void TForm1::Button20Click() { CallLibraryFunction("OffHookCtrl"); }

void TForm1::Button3Click() {
    const std::wstring number = Text(Edit6);
    if (number.empty()) return;
    const std::wstring prefix = Text(ComboBox1);
    // Both texts are checked before anything is sent: half a dialled number is a wrong number.
    const auto prefixText = prefix.empty() ? std::nullopt : LibraryTextOrRefuse(prefix, L"拨号前缀");
    if (!prefix.empty() && !prefixText) return;
    const auto numberText = LibraryTextOrRefuse(number, L"拨号号码");
    if (!numberText) return;

    if (prefixText) StartDial(0, prefixText->c_str());
    // The field's range is 0 to 5; a text that is no number waits one second.
    const int32_t seconds = std::clamp(parseWholeNumber(Text(SpinEdit1)).value_or(1), MinWaitSeconds, MaxWaitSeconds);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    StartDial(0, numberText->c_str());
}

// A value typed outside the spin field's range is pulled into it when the field loses the
// focus; a text that is no number stays as typed.
void TForm1::ClampSpinEdit() {
    const auto value = parseWholeNumber(Text(SpinEdit1));
    if (value && (*value < MinWaitSeconds || *value > MaxWaitSeconds))
        SetText(SpinEdit1, std::to_wstring(std::clamp(*value, MinWaitSeconds, MaxWaitSeconds)));
}
