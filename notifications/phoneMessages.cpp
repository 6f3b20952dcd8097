// What the phone's reports and the system's device-change report do to the window. Each of
// them returns 0 and none reaches the default handling; none calls the library, except that
// a device change binds the window again.
#include <windows.h>
#include <commctrl.h>
#include <dbt.h>

#include "../app/form.h"
#include "../device/libraryText.h"
#include "../device/usbdll.h"
#include "callerText.h"

namespace {

struct ToggleReport {
    UINT message;
    ControlId button;
    int tag;
    const wchar_t* caption;
};

// The connection, hook and mute reports each set a toggle button's state and caption.
constexpr ToggleReport toggleReports[] = {
    {phone_message::Connected, Button1, TForm1::ToggleOn, L"解除绑定"},
    {phone_message::Disconnected, Button1, TForm1::ToggleOff, L"窗口绑定"},
    {phone_message::OffHook, Button2, TForm1::ToggleOn, L"挂机"},
    {phone_message::OnHook, Button2, TForm1::ToggleOff, L"摘机"},
};

}  // namespace

bool TForm1::HandlePhoneMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DEVICECHANGE) {
        if (wParam == DBT_DEVNODES_CHANGED) BindWindow(handle_);
        return true;
    }
    if (msg < WM_USER + 701 || msg > WM_USER + 709) return false;
    for (const ToggleReport& report : toggleReports) {
        if (report.message != msg) continue;
        SetTag(report.button, report.tag);
        SetText(report.button, report.caption);
    }
    switch (msg) {
    case phone_message::Connected:
        SendMessageW(Item(StatusBar1), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"已连接"));
        break;
    case phone_message::Disconnected:
        SendMessageW(Item(StatusBar1), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"已断开"));
        break;
    case phone_message::OnHook: SetText(Edit4, L""); break;
    case phone_message::Caller: PhoneCaller(lParam); break;
    case phone_message::Digit: PhoneDigit(lParam); break;
    case phone_message::MuteState: PhoneMute(lParam); break;
    }
    return true;
}

void TForm1::PhoneCaller(LPARAM lParam) {
    if (lParam == 0) {
        SetText(Edit4, L"");
        return;
    }
    // A pointer this process cannot read leaves the number as it was.
    if (const auto text = readCallerText(lParam)) SetText(Edit4, fromAnsi(*text));
}

void TForm1::PhoneDigit(LPARAM lParam) {
    const auto codeUnit = static_cast<wchar_t>(lParam & 0xFFFF);
    if (codeUnit == 0) return;
    // The character goes through the ANSI code page, as the library's texts do.
    char ansi[4]{};
    const int size = WideCharToMultiByte(CP_ACP, 0, &codeUnit, 1, ansi, sizeof ansi, nullptr, nullptr);
    SetText(Edit4, Text(Edit4) + fromAnsi(std::string_view(ansi, static_cast<std::size_t>(size > 0 ? size : 0))));
}

void TForm1::PhoneMute(LPARAM lParam) {
    // The mute switch follows the phone, so its next click reverses the reported state.
    const auto state = lParam & 0xFF;
    if (state == 0 || state == 1) ShowSwitchState(Button17, state == 1);
}
