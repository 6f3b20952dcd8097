// PhoneReports: what the phone's reports (its messages, device/phoneMessages.h) and the
// system's device-change report do to the window. None of them reaches the default handling;
// none calls the library, except that a device change binds the window again.
#include "notifications/phoneReports.h"

#include <dbt.h>

#include "commands/switches.h"
#include "common/textConversion.h"
#include "device/phoneMessages.h"
#include "notifications/callerText.h"
#include "view/consoleTexts.h"

namespace notifications {
namespace {

struct ToggleReport {
    UINT message;
    ControlId button;
    int tag;
    const wchar_t* caption;
};

// The connection and hook reports each set a toggle button's state and caption.
constexpr ToggleReport toggleReports[] = {
    {phone_message::Connected, Button1, FormView::ToggleOn, console_texts::unbind},
    {phone_message::Disconnected, Button1, FormView::ToggleOff, console_texts::bind},
    {phone_message::OffHook, Button2, FormView::ToggleOn, console_texts::hangUp},
    {phone_message::OnHook, Button2, FormView::ToggleOff, console_texts::liftHandset},
};

}  // namespace

bool PhoneReports::IsPhoneMessage(UINT msg) {
    return msg == WM_DEVICECHANGE || (msg >= phone_message::First && msg <= phone_message::Last);
}

void PhoneReports::HandlePhoneMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DEVICECHANGE) {
        if (wParam == DBT_DEVNODES_CHANGED) phone_.BindWindow(form_.Handle());
        return;
    }
    for (const ToggleReport& report : toggleReports) {
        if (report.message != msg) continue;
        form_.SetTag(report.button, report.tag);
        form_.SetText(report.button, report.caption);
    }
    switch (msg) {
    case phone_message::Connected: form_.SetStatus(console_texts::connected); break;
    case phone_message::Disconnected: form_.SetStatus(console_texts::disconnected); break;
    case phone_message::OnHook: form_.SetText(Edit4, L""); break;
    case phone_message::Caller: PhoneCaller(lParam); break;
    case phone_message::Digit: PhoneDigit(lParam); break;
    case phone_message::MuteState: PhoneMute(lParam); break;
    }
}

void PhoneReports::PhoneCaller(LPARAM lParam) {
    if (lParam == 0) {
        form_.SetText(Edit4, L"");
        return;
    }
    // A pointer this process cannot read leaves the number as it was.
    if (const auto text = readCallerText(lParam)) form_.SetText(Edit4, fromAnsi(*text));
}

void PhoneReports::PhoneDigit(LPARAM lParam) {
    const auto codeUnit = static_cast<wchar_t>(lParam & 0xFFFF);
    if (codeUnit == 0) return;
    // The character goes through the ANSI code page, as the library's texts do.
    char ansi[4]{};
    const int size = WideCharToMultiByte(CP_ACP, 0, &codeUnit, 1, ansi, sizeof ansi, nullptr, nullptr);
    form_.SetText(Edit4,
                  form_.Text(Edit4) + fromAnsi(std::string_view(ansi, static_cast<std::size_t>(size > 0 ? size : 0))));
}

void PhoneReports::PhoneMute(LPARAM lParam) {
    // The mute switch follows the phone, so its next click reverses the reported state.
    const auto state = lParam & 0xFF;
    if (state == 0 || state == 1) commands::ShowSwitchState(form_, Button17, state == 1);
}

}  // namespace notifications
