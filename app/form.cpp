#include "form.h"

#include <commctrl.h>

#include <exception>

#include "../device/usbdll.h"
#include "appTitle.h"

namespace {
constexpr wchar_t ClassName[] = L"TForm1";
}

TForm1::TForm1(Dialogs& dialogs, Clock clock) : dialogs_(dialogs), clock_(std::move(clock)) {}

HWND TForm1::Create(HINSTANCE instance, int showCommand) {
    static const bool registered = [instance] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = ClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    // Caption, title-bar buttons (system menu and minimise), a resizable frame, the outer size
    // and the first place on the screen are the window's fixed layout.
    CreateWindowExW(0, ClassName, L"Pelzan Brasklet",
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN, 203,
                    166, 905, 508, nullptr, nullptr, instance, this);
    if (handle_) ShowWindow(handle_, showCommand);
    return handle_;
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const LRESULT result = form->HandleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
    }
    return result;
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HandlePhoneMessage(msg, wParam, lParam)) return 0;
    switch (msg) {
    case WM_CREATE:
        BuildControls();
        Run(&TForm1::FormCreate);
        return 0;
    case WM_SIZE: DockAreas(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_CTLCOLORSTATIC: return ColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
        // Closing always goes ahead.
        Run(&TForm1::FormCloseQuery);
        DestroyWindow(handle_);
        return 0;
    case WM_QUERYENDSESSION:
        // Windows asks before a shut-down or log-off; if that is cancelled the console runs
        // on, unbound.
        Run(&TForm1::FormCloseQuery);
        return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(handle_, msg, wParam, lParam);
}

void TForm1::Run(void (TForm1::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        dialogs_.showError(withFullStop(widen(error.what())));
    } catch (...) {
        dialogs_.showError(withFullStop(L"未知错误"));
    }
}

// ---- Application shell -------------------------------------------------------------------

void TForm1::FormCreate() {
    InitDll();
    Sleep(200);
    BindWindow(handle_);
}

void TForm1::FormCloseQuery() { UnBindWindow(); }

void TForm1::Button1Click() {
    if (Tag(Button1) == ToggleOff) {
        SetTag(Button1, ToggleOn);
        SetText(Button1, L"解除绑定");
        BindWindow(nullptr);
    } else {
        SetTag(Button1, ToggleOff);
        SetText(Button1, L"窗口绑定");
        UnBindWindow();
    }
}

// ---- Control state -----------------------------------------------------------------------

namespace {
struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchControl(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
}
}  // namespace

// Controls sit inside group boxes, so look through the whole tree.
HWND TForm1::Item(ControlId id) const {
    ControlSearch search{id, nullptr};
    EnumChildWindows(handle_, matchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int TForm1::Tag(ControlId id) const { return static_cast<int>(GetWindowLongPtrW(Item(id), GWLP_USERDATA)); }

void TForm1::SetTag(ControlId id, int tag) { SetWindowLongPtrW(Item(id), GWLP_USERDATA, tag); }

std::wstring TForm1::Text(ControlId id) const {
    HWND control = Item(id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool TForm1::Checked(ControlId id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::optional<LibraryText> TForm1::LibraryTextOrRefuse(std::wstring_view text, std::wstring_view what) {
    auto converted = toLibraryText(text);
    if (auto* ok = std::get_if<LibraryText>(&converted)) return *ok;
    const bool tooLong = std::get<TextRefusal>(converted) == TextRefusal::TooLong;
    ShowMessage(std::wstring(what) + (tooLong ? L"超过254个字节" : L"含有当前系统代码页无法表示的字符") +
                L"，未发送到话机。");
    return std::nullopt;
}

// ---- Text conversions --------------------------------------------------------------------

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}
