// Hook control through the two operations looked up by name, and dialling with an optional
// prefix and a wait.
#include <algorithm>
#include <optional>

#include "commands/phoneCommands.h"
#include "commands/wholeNumber.h"
#include "common/textConversion.h"
#include "view/consoleTexts.h"
#include "view/libraryTextOrRefuse.h"

namespace commands {
namespace {
constexpr int32_t MinWaitSeconds = 0, MaxWaitSeconds = 5;
}

void PhoneCommands::CallLibraryFunction(const char* name) {
    switch (phone_.CallByName(name)) {
    case CallByNameResult::Called: break;
    case CallByNameResult::LibraryNotFound: form_.ShowMessage(console_texts::libraryNotFound); break;
    case CallByNameResult::FunctionNotFound: form_.ShowMessage(widen(name) + console_texts::functionNotFound); break;
    }
}

// The hook state is what the phone last reported; the click itself changes nothing.
void PhoneCommands::Button2Click() {
    CallLibraryFunction(form_.Tag(Button2) == FormView::ToggleOff ? "OffHookCtrl" : "HangUpCtrl");
}

void PhoneCommands::Button20Click() { CallLibraryFunction("OffHookCtrl"); }

void PhoneCommands::Button3Click() {
    const std::wstring number = form_.Text(Edit6);
    if (number.empty()) return;
    const std::wstring prefix = form_.Text(ComboBox1);
    // Both texts are checked before anything is sent: half a dialled number is a wrong number.
    const auto prefixText =
        prefix.empty() ? std::nullopt : LibraryTextOrRefuse(form_, prefix, console_texts::dialPrefix);
    if (!prefix.empty() && !prefixText) return;
    const auto numberText = LibraryTextOrRefuse(form_, number, console_texts::dialNumber);
    if (!numberText) return;

    if (prefixText) phone_.StartDial(0, prefixText->c_str());
    // The field's range is 0 to 5; a text that is no number waits one second.
    const int32_t seconds =
        std::clamp(parseWholeNumber(form_.Text(SpinEdit1)).value_or(1), MinWaitSeconds, MaxWaitSeconds);
    phone_.Wait(static_cast<unsigned>(seconds) * 1000);
    phone_.StartDial(0, numberText->c_str());
}

// A value typed outside the spin field's range is pulled into it when the field loses the
// focus; a text that is no number stays as typed.
void PhoneCommands::ClampSpinEdit() {
    const auto value = parseWholeNumber(form_.Text(SpinEdit1));
    if (value && (*value < MinWaitSeconds || *value > MaxWaitSeconds))
        form_.SetText(SpinEdit1, std::to_wstring(std::clamp(*value, MinWaitSeconds, MaxWaitSeconds)));
}

}  // namespace commands
