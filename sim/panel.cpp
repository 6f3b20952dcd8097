#include "sim/panel.h"

#include <algorithm>
#include <string_view>

#include "common/consoleWindow.h"
#include "common/textConversion.h"
#include "sim/panelIds.h"
#include "sim/readableLog.h"
#include "sim/textEscape.h"
#include "sim/phone.h"

namespace sim {

namespace {

namespace id = panel_id;

constexpr int PanelWidth = 320, PanelHeight = 590;

// The bytes a serial keeps, as the edit shows them: empty for all of them.
std::wstring keepText(int bytes) { return bytes < 0 ? L"" : std::to_wstring(bytes); }
constexpr int PanelX = console_window::X + console_window::Width + 8, PanelY = console_window::Y;  // beside the console
constexpr std::string_view KeypadKeys = "123456789*0#";

struct ControlEntry {
    const wchar_t* windowClass;
    int id;
    const wchar_t* text;
    int x, y, width, height;
    DWORD style;
};

constexpr DWORD Button = BS_PUSHBUTTON | WS_TABSTOP;
constexpr ControlEntry Controls[] = {
    {L"STATIC", id::Headline, L"", 10, 10, 300, 22, SS_LEFT},
    {L"EDIT", id::State, L"", 10, 36, 300, 336, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER},
    {L"STATIC", 0, L"Caller:", 10, 385, 50, 20, SS_LEFT},
    {L"EDIT", id::Caller, L"", 62, 382, 160, 24, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {L"BUTTON", id::Ring, L"Ring", 228, 381, 82, 26, Button},
    {L"BUTTON", id::Hook, L"Lift handset", 206, 418, 104, 30, Button},
    {L"BUTTON", id::Mute, L"Mute", 206, 452, 104, 30, Button},
    {L"BUTTON", id::Cable, L"Unplug", 206, 486, 104, 30, Button},
    // Below the keypad: the serial memory.
    {L"STATIC", 0, L"Serial keeps bytes:", 10, 561, 150, 20, SS_LEFT},
    {L"EDIT", id::SerialKeep, L"", 162, 558, 40, 24, ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {L"BUTTON", id::SerialReadFails, L"Read fails", 210, 558, 100, 24, BS_AUTOCHECKBOX | WS_TABSTOP},
};

// The buffer has one extra place for the terminator, which the resize cuts off again: for "123" it
// holds 4 characters, 3 are copied, and 3 remain.
std::wstring windowText(HWND control) {
    std::wstring text(GetWindowTextLengthW(control) + 1, L'\0');
    text.resize(GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
    return text;
}

// A multiline edit control breaks lines only at CR LF, so "a\nb" becomes "a\r\nb". The input must
// use bare LF, as an existing CR would be doubled.
std::wstring editLines(const std::string& lines) {
    std::wstring wide;
    for (wchar_t c : fromAnsi(lines)) {
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    return wide;
}

// Where it fits: beside the console, or against the right edge of the screen.
POINT panelPlace(int width) {
    // Starts as the whole screen, which remains the answer if the work area cannot be read.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area ending at 1024 and a panel 326 wide, a PanelX of 900 is pulled back to 698.
    // The outer max keeps the left edge on screen when the panel is wider than the work area.
    return {std::max<LONG>(work.left, std::min<LONG>(PanelX, work.right - width)), PanelY};
}

}  // namespace

Panel::Panel(Phone& phone, HINSTANCE instance)
    : phone_(phone),
      font_(CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"SimSun")) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Panel::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = id::PanelClass;
    RegisterClassW(&windowClass);

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, PanelWidth, PanelHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    POINT place = panelPlace(width);
    window_.reset(CreateWindowExW(0, id::PanelClass, id::PanelTitle, style, place.x, place.y, width, height, nullptr,
                                  nullptr, instance, this));

    auto add = [&](const ControlEntry& entry) {
        HWND control = CreateWindowExW(0, entry.windowClass, entry.text, WS_CHILD | WS_VISIBLE | entry.style, entry.x,
                                       entry.y, entry.width, entry.height, window_.get(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    };
    for (const ControlEntry& entry : Controls) add(entry);
    for (size_t i = 0; i < KeypadKeys.size(); ++i) {
        wchar_t caption[2] = {static_cast<wchar_t>(KeypadKeys[i]), 0};
        int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        add({L"BUTTON", id::keyId(KeypadKeys[i]), caption, 10 + column * 66, 418 + row * 34, 60, 30, Button});
    }

    wchar_t visible[4] = {};
    GetEnvironmentVariableW(L"USBDLL_SIM_PANEL", visible, 4);
    if (std::wstring_view(visible) == L"1") ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
}

void Panel::setText(int controlId, const std::wstring& text) {
    HWND control = GetDlgItem(window_.get(), controlId);
    // Setting an edit control's text again would make it flicker and scroll the state box back to
    // the top, so unchanged text is left alone.
    if (windowText(control) != text) SetWindowTextW(control, text.c_str());
}

void Panel::show(const PhoneSnapshot& snapshot) {
    const PhoneState& state = snapshot.state;
    setText(id::Headline, fromAnsi(stateHeadline(state)));
    setText(id::State, editLines(describeState(state, snapshot.serial)));
    setText(id::Hook, state.offHook ? L"Replace handset" : L"Lift handset");
    setText(id::Cable, state.plugged ? L"Unplug" : L"Plug in");
    // Shown, not set: the edit's change notices that this causes are not the operator's.
    showing_ = true;
    HWND keep = GetDlgItem(window_.get(), id::SerialKeep);
    if (GetFocus() != keep) setText(id::SerialKeep, keepText(state.serialKeepBytes));
    SendDlgItemMessageW(window_.get(), id::SerialReadFails, BM_SETCHECK,
                        state.serialReadFails ? BST_CHECKED : BST_UNCHECKED, 0);
    showing_ = false;
}

void Panel::setSerialMemory() {
    if (showing_) return;
    const std::wstring keep = windowText(GetDlgItem(window_.get(), id::SerialKeep));
    const int bytes = keep.empty() ? -1 : static_cast<int>(wcstol(keep.c_str(), nullptr, 10));
    const bool fails = SendDlgItemMessageW(window_.get(), id::SerialReadFails, BM_GETCHECK, 0, 0) == BST_CHECKED;
    phone_.change([&](PhoneCore& core) {
        core.state.serialKeepBytes = bytes;
        core.state.serialReadFails = fails;
    });
}

void Panel::act(int controlId) {
    if (controlId == id::Ring) {
        // A number the code page cannot hold rings as "?", never as a look-alike.
        std::string caller = toAnsi(windowText(GetDlgItem(window_.get(), id::Caller))).value_or("?");
        logPanelEvent("ring " + quoteText(caller));
        phone_.change([&](PhoneCore& core) { core.ring(caller.empty() ? nullptr : caller.c_str()); });
    } else if (controlId == id::Hook) {
        bool lifted = false;
        phone_.change([&](PhoneCore& core) { core.setHook(lifted = !core.state.offHook); });
        logPanelEvent(lifted ? "handset lifted" : "handset replaced");
    } else if (controlId == id::Mute) {
        bool muted = false;
        phone_.change([&](PhoneCore& core) { core.setMute(muted = !core.state.mute); });
        logPanelEvent(muted ? "mute on" : "mute off");
    } else if (controlId == id::SerialReadFails) {
        setSerialMemory();
    } else if (controlId == id::Cable) {
        bool plugged = false;
        phone_.changeRecording([&](PhoneCore& core) { (plugged = !core.state.plugged) ? core.plug() : core.unplug(); });
        logPanelEvent(plugged ? "plugged in" : "unplugged");
    } else {
        for (char key : KeypadKeys) {
            if (controlId != id::keyId(key)) continue;
            logPanelEvent("key '" + std::string(1, key) + "'");
            phone_.change([key](PhoneCore& core) { core.pressKey(key); });
        }
    }
}

LRESULT CALLBACK Panel::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Panel*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (self && HIWORD(wParam) == BN_CLICKED) self->act(LOWORD(wParam));
        if (self && HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == id::SerialKeep) self->setSerialMemory();
        return 0;
    case WM_CLOSE:
        ShowWindow(window, SW_HIDE);  // the phone stays; only its panel goes out of sight
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace sim
