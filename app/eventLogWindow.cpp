#include "app/eventLogWindow.h"

#include <algorithm>

#include "common/textConversion.h"
#include "view/consoleTexts.h"

namespace {

constexpr wchar_t EventLogClass[] = L"BraskletEventLog";
// A system-menu command: below 0xF000, its low four bits left to the system.
constexpr UINT MenuCommand = 0x0A10;
constexpr int ListId = 10, FirstButtonId = 11;
constexpr UINT FlushMessage = WM_APP + 1;
constexpr int ButtonWidth = 80, ButtonHeight = 24, Margin = 6;

// The clipboard, open for as long as this lives.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool open() const { return open_; }

private:
    bool open_;
};

using unique_hglobal = unique_handle_of<HGLOBAL, ::GlobalFree>;

// How many whole lines the list shows.
LRESULT visibleLines(HWND list) {
    const auto itemHeight = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
    RECT client{};
    GetClientRect(list, &client);
    return itemHeight > 0 && client.bottom >= itemHeight ? client.bottom / itemHeight : 1;
}

bool atBottom(HWND list) {
    return SendMessageW(list, LB_GETTOPINDEX, 0, 0) + visibleLines(list) >= SendMessageW(list, LB_GETCOUNT, 0, 0);
}

}  // namespace

EventLogWindow::~EventLogWindow() {
    subscription_.end();
    // The window goes with its owner: from here its procedure no longer reaches this object.
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

void EventLogWindow::attach(HWND console) {
    console_ = console;
    HMENU menu = GetSystemMenu(console, FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, MenuCommand, console_texts::eventLogMenuItem);
}

bool EventLogWindow::isMenuCommand(WPARAM command) { return (command & 0xFFF0) == MenuCommand; }

void EventLogWindow::show() {
    if (!window_) create();
    if (!window_) return;
    ShowWindow(window_.get(), SW_SHOW);
    SetForegroundWindow(window_.get());
}

bool EventLogWindow::translate(MSG& msg) {
    const auto within = [&msg](HWND window) { return window && (msg.hwnd == window || IsChild(window, msg.hwnd)); };
    const bool ours = within(window_.get());
    if (msg.message == WM_KEYDOWN && msg.wParam == 'L' && GetKeyState(VK_CONTROL) < 0 && (ours || within(console_))) {
        show();
        return true;
    }
    return ours && IsDialogMessageW(window_.get(), &msg);
}

HWND EventLogWindow::button(int which) const { return which >= 0 && which < 3 ? buttons_[which] : nullptr; }

void EventLogWindow::create() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(console_, GWLP_HINSTANCE));
    static const bool registered = [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = EventLogClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return;
    // Owned by the console: it stays above it and goes when it goes.
    window_.reset(CreateWindowExW(0, EventLogClass, console_texts::eventLogTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 720, 420, console_, nullptr, instance, this));
    if (!window_) return;
    font_.reset(CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"宋体"));
    const wchar_t* captions[] = {console_texts::eventLogClear, console_texts::eventLogCopy, console_texts::eventLogSave};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = CreateWindowExW(0, L"BUTTON", captions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                      0, 0, 0, window_.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstButtonId + i)),
                                      instance, nullptr);
        SendMessageW(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT |
                                LBS_EXTENDEDSEL | LBS_NOTIFY,
                            0, 0, 0, 0, window_.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(ListId)), instance,
                            nullptr);
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    SendMessageW(list_, LB_SETHORIZONTALEXTENT, 2400, 0);
    layout();
    // What the log holds so far, then each new line as it comes.
    for (const std::string& line : log_.lines()) queue(line);
    subscription_ = log_.watch([this](const std::string& line) { queue(line); });
    flush();
}

void EventLogWindow::layout() {
    RECT client{};
    GetClientRect(window_.get(), &client);
    for (int i = 0; i < 3; ++i)
        SetWindowPos(buttons_[i], nullptr, Margin + i * (ButtonWidth + Margin), Margin, ButtonWidth, ButtonHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    const int top = 2 * Margin + ButtonHeight;
    SetWindowPos(list_, nullptr, 0, top, client.right, client.bottom > top ? client.bottom - top : 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void EventLogWindow::queue(const std::string& line) {
    const std::lock_guard lock(pendingMutex_);
    pending_.push_back(widen(line));
    if (!flushPosted_) flushPosted_ = PostMessageW(window_.get(), FlushMessage, 0, 0) != FALSE;
}

void EventLogWindow::flush() {
    std::vector<std::wstring> lines;
    {
        const std::lock_guard lock(pendingMutex_);
        lines.swap(pending_);
        flushPosted_ = false;
    }
    if (lines.empty() || !list_) return;
    constexpr auto maxLines = static_cast<LRESULT>(trace::EventLog::MaxLines);
    const bool follow = atBottom(list_);
    auto top = SendMessageW(list_, LB_GETTOPINDEX, 0, 0);
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    std::size_t first = 0;
    if (static_cast<LRESULT>(lines.size()) >= maxLines) {
        first = lines.size() - static_cast<std::size_t>(maxLines);
        SendMessageW(list_, LB_RESETCONTENT, 0, 0);
        top = 0;
    }
    for (std::size_t i = first; i < lines.size(); ++i)
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines[i].c_str()));
    // The oldest go; a view scrolled up stays on the lines it showed.
    for (auto over = SendMessageW(list_, LB_GETCOUNT, 0, 0) - maxLines; over > 0; --over, --top)
        SendMessageW(list_, LB_DELETESTRING, 0, 0);
    // Following, the newest line is the last one wholly in view.
    const auto lastPage = SendMessageW(list_, LB_GETCOUNT, 0, 0) - visibleLines(list_);
    SendMessageW(list_, LB_SETTOPINDEX, follow ? (lastPage > 0 ? lastPage : 0) : (top > 0 ? top : 0), 0);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void EventLogWindow::clear() {
    flush();
    log_.clear();
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

std::wstring EventLogWindow::text(bool selectedOnly) {
    flush();
    std::wstring all;
    const auto count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (selectedOnly && SendMessageW(list_, LB_GETSEL, i, 0) <= 0) continue;
        std::wstring line(static_cast<std::size_t>(SendMessageW(list_, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        line.resize(static_cast<std::size_t>(SendMessageW(list_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
        all += line + L"\r\n";
    }
    return all;
}

void EventLogWindow::copy() {
    const std::wstring copied = text(SendMessageW(list_, LB_GETSELCOUNT, 0, 0) > 0);
    const OpenClipboardScope clipboard(window_.get());
    if (!clipboard.open()) return;
    unique_hglobal memory(GlobalAlloc(GMEM_MOVEABLE, (copied.size() + 1) * sizeof(wchar_t)));
    if (!memory) return;
    if (void* at = GlobalLock(memory.get())) {
        std::copy(copied.c_str(), copied.c_str() + copied.size() + 1, static_cast<wchar_t*>(at));
        GlobalUnlock(memory.get());
    }
    EmptyClipboard();
    // The clipboard owns the memory once it takes it.
    if (SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();
}

void EventLogWindow::save() {
    if (saveName_.empty()) saveName_ = log_.path().empty() ? L"events.txt" : log_.path().filename().wstring();
    if (!dialogs_.saveEventLog(window_.get(), saveName_)) return;
    const std::string bytes = narrow(text(false));
    const unique_file file(
        CreateFileW(saveName_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    const bool saved = file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    if (!saved) dialogs_.showMessage(window_.get(), console_texts::eventLogSaveFailed + saveName_);
}

LRESULT CALLBACK EventLogWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<EventLogWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<EventLogWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !self->window_) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Destroyed with the console that owns it: nothing is left to destroy or to show in.
        self->subscription_.end();
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->window_.release();
        self->list_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->handleMessage(msg, wParam, lParam);
}

LRESULT EventLogWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE: layout(); return 0;
    case WM_CLOSE: ShowWindow(window_.get(), SW_HIDE); return 0;
    case FlushMessage: flush(); return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case FirstButtonId: clear(); return 0;
            case FirstButtonId + 1: copy(); return 0;
            case FirstButtonId + 2: save(); return 0;
            }
        }
        break;
    }
    return DefWindowProcW(window_.get(), msg, wParam, lParam);
}
