// Brasklet.exe: creates the one main window and runs its message loop until it is closed.
#include <windows.h>
#include <objbase.h>

#include "form.h"

namespace {

struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

LocalTime localNow() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The system's file dialog wants a single-threaded apartment on the GUI thread.
    const ComApartment com;
    SystemDialogs dialogs;
    TForm1 Form1(dialogs, localNow);
    HWND window = Form1.Create(instance, showCommand);
    if (!window) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The dialog manager gives the window its keyboard order (Tab, arrow keys in groups).
        if (Form1.Handle() && IsDialogMessageW(Form1.Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
