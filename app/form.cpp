#include "app/form.h"

#include <commctrl.h>

#include <exception>

#include "app/appTitle.h"
#include "app/consoleParts.h"
#include "app/placement.h"
#include "app/journalMenu.h"
#include "app/programIcon.h"
#include "common/consoleWindow.h"
#include "common/textConversion.h"
#include "view/consoleTexts.h"

namespace {
constexpr wchar_t ClassName[] = L"TForm1";
}

TForm1::TForm1(Dialogs& dialogs, Clock clock, trace::EventLog& log)
    : dialogs_(dialogs), parts_(std::make_unique<ConsoleParts>(*this, std::move(clock), log)), eventLog_(log, dialogs) {}

TForm1::~TForm1() {
    // The window must not outlive the object its procedure reaches.
    if (handle_) DestroyWindow(handle_);
}

HWND TForm1::Create(HINSTANCE instance, int showCommand) {
    static const bool registered = [instance] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // The program's own icon, at the sizes the title bar and the task switcher ask for; a
        // program without it (the window tests) shows the system's.
        wc.hIcon = programIcon(instance, SM_CXICON, SM_CYICON);
        wc.hIconSm = programIcon(instance, SM_CXSMICON, SM_CYSMICON);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = ClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered || handle_) return nullptr;
    // Caption, title-bar buttons (system menu and minimise), a resizable frame, the outer size
    // and the first place on the screen are the window's fixed layout.
    CreateWindowExW(0, ClassName, L"Pelzan Brasklet",
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN,
                    console_window::X, console_window::Y, console_window::Width, console_window::Height, nullptr,
                    nullptr, instance, this);
    if (handle_) ShowWindow(handle_, showCommand);
    return handle_;
}

// The window reaches its object through GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY; after
// that the object has no window.
LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Must be set here: WM_CREATE arrives before CreateWindowExW returns, and building the
        // controls already uses handle_.
        form->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is
    // attached yet.
    if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const LRESULT result = form->HandleMessage(msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
    }
    return result;
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (notifications::PhoneReports::IsPhoneMessage(msg)) {
        parts_->messages.handle(msg, wParam, lParam,
                                [&] { Run([&] { parts_->reports.HandlePhoneMessage(msg, wParam, lParam); }); });
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        Run([&] {
            fonts_ = buildControls(handle_);
            eventLog_.attach(handle_);
            addJournalMenuItem(handle_);
            // The window was made at the layout's 96 DPI.
            if (fonts_.dpi != LayoutDpi) {
                const RECT r = windowPlace(fonts_.dpi);
                SetWindowPos(handle_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            parts_->shell.FormCreate();
        });
        return 0;
    case WM_SIZE: dockAreas(handle_, fonts_.dpi); return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI (a per-monitor aware program only): the controls
        // at the new scale, then the rectangle the system suggests for it.
        fonts_ = scaleControls(handle_, LOWORD(wParam));
        const RECT r = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(handle_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog box does: the focus leaves with the window and comes back where it was.
        if (LOWORD(wParam) == WA_INACTIVE) {
            RememberFocus();
        } else if (!HIWORD(wParam)) {
            RestoreFocus();
        }
        return 0;
    case WM_SETFOCUS: RestoreFocus(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_DRAWITEM: drawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORSTATIC: return colorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
        // Closing always goes ahead.
        Run([&] { parts_->shell.FormCloseQuery(); });
        DestroyWindow(handle_);
        return 0;
    case WM_QUERYENDSESSION:
        // Windows asks before a shut-down or log-off; if that is cancelled the console runs
        // on, unbound.
        Run([&] { parts_->shell.FormCloseQuery(); });
        return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SYSCOMMAND:
        if (EventLogWindow::isMenuCommand(wParam)) {
            eventLog_.show();
            return 0;
        }
        if (isJournalMenuItem(wParam)) {
            Run([&] { parts_->serials.OpenJournalFolder(); });
            return 0;
        }
        break;
    }
    return DefWindowProcW(handle_, msg, wParam, lParam);
}

void TForm1::Run(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Modal([&] { dialogs_.showError(handle_, withFullStop(widen(error.what()))); });
    } catch (...) {
        Modal([&] { dialogs_.showError(handle_, withFullStop(console_texts::unknownError)); });
    }
}

void TForm1::ShowMessage(const std::wstring& text) {
    Modal([&] { dialogs_.showMessage(handle_, text); });
}

bool TForm1::OpenWorkbook(std::wstring& fileName) {
    bool picked = false;
    Modal([&] { picked = dialogs_.openWorkbook(handle_, fileName); });
    return picked;
}

// A box owned by the window gives the activation back to it when it closes, and with it the
// focus (WM_ACTIVATE); should the system have activated nothing, the window takes it.
void TForm1::Modal(const std::function<void()>& box) {
    const bool wasActive = handle_ && GetActiveWindow() == handle_;
    if (wasActive) RememberFocus();
    box();
    if (!wasActive || !handle_) return;
    if (GetActiveWindow() != handle_) {
        SetActiveWindow(handle_);
    } else {
        RestoreFocus();
    }
}

void TForm1::RememberFocus() {
    HWND focus = GetFocus();
    if (focus && IsChild(handle_, focus)) focus_ = focus;
}

// Where the focus was, or the first control of the keyboard order.
void TForm1::RestoreFocus() {
    HWND target = focus_ && IsChild(handle_, focus_) && IsWindowVisible(focus_) && IsWindowEnabled(focus_)
                      ? focus_
                      : GetNextDlgTabItem(handle_, nullptr, FALSE);
    if (target) SetFocus(target);
}

bool TForm1::HandleDialogMessage(MSG& msg) {
    return eventLog_.translate(msg) || (handle_ && IsDialogMessageW(handle_, &msg));
}

void TForm1::OnCommand(int id, int code) {
    const ControlEntry* entry = entryOf(static_cast<ControlId>(id));
    if (!entry) return;
    if (code == BN_CLICKED && entry->click) Run([&] { entry->click(*parts_); });
    if (code == BN_CLICKED && entry->kind == ControlKind::Radio) followRadioCheck(Item(entry->id));
    if (code == EN_KILLFOCUS && entry->leave) Run([&] { entry->leave(*parts_); });
}

// ---- Control state -----------------------------------------------------------------------

HWND TForm1::Item(ControlId id) const { return controlOf(handle_, id); }

// The tag lives in the control's own user data, separate from the object pointer in the window's.
int TForm1::Tag(ControlId id) const { return static_cast<int>(GetWindowLongPtrW(Item(id), GWLP_USERDATA)); }

void TForm1::SetTag(ControlId id, int tag) { SetWindowLongPtrW(Item(id), GWLP_USERDATA, tag); }

void TForm1::SetText(ControlId id, std::wstring_view text) { setControlText(Item(id), text); }

std::wstring TForm1::Text(ControlId id) const {
    HWND control = Item(id);
    // One extra character holds the terminator; the resize then drops it. For "12" the buffer is 3
    // long and 2 characters remain.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool TForm1::Checked(ControlId id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TForm1::Focus(ControlId id) { SetFocus(Item(id)); }

void TForm1::SetStatus(std::wstring_view text) {
    // The message needs terminated text, which a string_view does not promise.
    const std::wstring value(text);
    SendMessageW(Item(StatusBar1), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TForm1::SetSerialPanel(SerialPanel panel, std::wstring_view text) {
    const std::wstring value(text);
    SendMessageW(Item(StatusBar1), SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(value.c_str()));
}
