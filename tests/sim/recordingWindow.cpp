/*
 * Collects the messages a test window receives so that a test can compare them. The window
 * procedure finds its RecordingWindow through a pointer stored in the window, appends phone
 * reports and device changes to received_, and passes everything else to DefWindowProcW. Messages
 * from other threads get in only while the owning thread handles messages, so the timed waits all
 * go through pumpFor.
 */
#include "tests/sim/recordingWindow.h"

namespace {
constexpr wchar_t WindowClass[] = L"SimTestConsole";
}

RecordingWindow::RecordingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RecordingWindow::windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    RegisterClassW(&windowClass);  // fails harmlessly once registered
    window_ = CreateWindowExW(0, WindowClass, L"console", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
}

RecordingWindow::~RecordingWindow() { DestroyWindow(window_); }

std::vector<UINT> RecordingWindow::messages() const {
    std::vector<UINT> messages;
    for (const Received& r : received_) messages.push_back(r.message);
    return messages;
}

LRESULT CALLBACK RecordingWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find a null pointer here and take the default path.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<RecordingWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    bool phoneReport = message >= phone_message::First && message <= phone_message::Last;
    if (self && (phoneReport || message == WM_DEVICECHANGE)) {
        Received r{message, wParam, lParam, std::nullopt};
        if (message == Caller && lParam) r.callerText = reinterpret_cast<const char*>(lParam);
        self->received_.push_back(r);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void pumpFor(int ms) {
    ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        // Uses the same `now` the loop has just tested, so end - now is above zero and cannot wrap
        // into a huge wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done() && GetTickCount64() < end) pumpFor(10);
    // Asked once more, so a condition met during the last pump still counts at the deadline.
    return done();
}

bool RecordingWindow::waitForCount(size_t count, int timeoutMs) {
    return pumpUntil([&] { return received_.size() >= count; }, timeoutMs);
}
