// Flash, transfer, the flash duration, the outside-line code and the hook-state query.
#include "commands/phoneCommands.h"
#include "view/consoleTexts.h"
#include "view/libraryTextOrRefuse.h"

namespace commands {
namespace {

// The code is the position of the checked radio button; the last checked one found wins.
int DurationCode(const FormView& form, ControlId firstRadio) {
    int code = 0;
    for (int i = 0; i < 5; ++i)
        if (form.Checked(static_cast<ControlId>(firstRadio + i))) code = i;
    return code;
}

}  // namespace

void PhoneCommands::Button9Click() { phone_.Flash(0, DurationCode(form_, rb0)); }

void PhoneCommands::Button15Click() { phone_.ZhuanBo(0, DurationCode(form_, rb0)); }

void PhoneCommands::Button12Click() { phone_.SetFlashTime(0, DurationCode(form_, rb00)); }

void PhoneCommands::Button13Click() {
    const std::wstring code = form_.Text(Edit3);
    if (code.empty()) {
        phone_.SetOutcode(0, nullptr);
        return;
    }
    if (const auto text = LibraryTextOrRefuse(form_, code, console_texts::outsideLineCode))
        phone_.SetOutcode(0, text->c_str());
}

void PhoneCommands::Button6Click() {
    switch (phone_.QueryPhoneStatus(0)) {
    case 0: form_.SetText(Label6, console_texts::phoneOnHook); break;
    case 1: form_.SetText(Label6, console_texts::phoneOffHook); break;
    }
}

}  // namespace commands
