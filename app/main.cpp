// Brasklet.exe: creates the one main window and runs its message loop until it is closed.
#include <windows.h>
#include <objbase.h>

#include "app/form.h"
#include "trace/runLog.h"

namespace {

// The system's file dialog wants a single-threaded apartment on the GUI thread. Left only if
// it was entered: a thread already in another apartment keeps it.
class ComApartment {
public:
    ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool entered_;
};

LocalTime localNow() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    const ComApartment com;
    SystemDialogs dialogs;
    const auto log = trace::openRunLog();
    TForm1 Form1(dialogs, localNow, *log);
    if (!Form1.Create(instance, showCommand)) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (Form1.HandleDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
