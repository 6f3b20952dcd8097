// Drives a real Brasklet.exe from another process, as an operator would: finds its window and
// controls, clicks, reads texts, and answers its message boxes and file dialog.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct MessageBoxSeen {
    std::wstring title, text;
    bool errorIcon = false;
};

class ConsoleProcess {
public:
    // Starts `exe` with `workDir` as its current folder; the environment is this process's.
    ConsoleProcess(const std::wstring& exe, const std::wstring& workDir);
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    HWND window(int timeoutMs = 15000);  // the TForm1 window, once it is there
    HWND control(int id);
    std::wstring text(int id);
    void setText(int id, const std::wstring& text);
    void click(int id);  // posted: the console may open a modal box meanwhile
    // The text of a status bar's part: SB_GETTEXT writes into the console's own memory, so it
    // goes to a buffer made there and is read back from there.
    std::wstring statusText(int id, int part = 0);
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

    // The next message box the console shows, answered with OK.
    std::optional<MessageBoxSeen> answerMessageBox(int timeoutMs = 10000);
    // The console's dialog or message box once it is up, not answered; null when none came.
    HWND dialog(int timeoutMs = 10000) { return topLevel(L"#32770", timeoutMs); }
    // The control that has the keyboard focus in the console (its id; 0 when none has), and the
    // window the console's thread holds active.
    int focusedControl();
    HWND activeWindow();
    // Answers the open-file dialog with a file name, or cancels it.
    bool answerFileDialog(const std::optional<std::wstring>& fileName, int timeoutMs = 10000);

    void close();  // as the close box does
    std::optional<DWORD> waitExit(int timeoutMs = 15000);
    DWORD processId() const { return info_.dwProcessId; }

private:
    HWND topLevel(const wchar_t* className, int timeoutMs);
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};

// A top-level window of process `pid` with class `className` (visible ones only, if asked).
HWND findTopLevel(DWORD pid, const wchar_t* className, bool visibleOnly);
// A window's text, also across processes.
std::wstring windowText(HWND hwnd);

// A key pressed and let go, as the keyboard sends it: to whichever window has the focus.
void pressKey(WORD virtualKey);
// Types a file name into an open-file dialog and presses its OK button.
void enterFileName(HWND dialog, std::wstring name);
// Pumps this thread's messages for `ms`.
void pumpFor(int ms);
std::wstring folderOfThisProgram();
std::wstring environment(const wchar_t* name);
// The simulated library's log file lines (state folder USBDLL_SIM_DIR), fields split on tabs.
std::vector<std::vector<std::string>> simLogFile();
