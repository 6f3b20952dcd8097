#include "tests/e2e/consoleDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

struct TopLevelSearch {
    DWORD pid;
    const wchar_t* className;
    bool visibleOnly;
    HWND found;
};

// FALSE ends the enumeration, so the first match wins; `found` stays null when no window matches.
BOOL CALLBACK matchTopLevel(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<TopLevelSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[64]{};
    GetClassNameW(hwnd, name, 64);
    if (pid != search->pid || wcscmp(name, search->className) != 0 || (search->visibleOnly && !IsWindowVisible(hwnd)))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchChild(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
    search->found = hwnd;
    return FALSE;
}

BOOL CALLBACK matchEdit(HWND hwnd, LPARAM param) {
    wchar_t name[16]{};
    GetClassNameW(hwnd, name, 16);
    if (wcscmp(name, L"Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

// EnumChildWindows also visits children of children, so the edit is found at whatever depth it
// sits; null when there is none.
HWND editInside(HWND parent) {
    HWND edit = nullptr;
    EnumChildWindows(parent, matchEdit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

}  // namespace

HWND findTopLevel(DWORD pid, const wchar_t* className, bool visibleOnly) {
    TopLevelSearch search{pid, className, visibleOnly, nullptr};
    EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring windowText(HWND hwnd) {
    wchar_t text[4096]{};
    // The system carries WM_GETTEXT's buffer across processes, so a local array will do. A hung
    // window costs at most about 5 s and leaves the text empty, since the array starts zeroed;
    // longer texts are cut at 4095 characters.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

// The loop tests the clock last, so even 0 ms pumps the queue once and sleeps 10 ms.
void pumpFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
}

ConsoleProcess::ConsoleProcess(const std::wstring& exe, const std::wstring& workDir) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // CreateProcessW may write into its command line, so it gets a modifiable string of our own;
    // the quotes keep a path with spaces one argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &si,
                        &info_))
        throw std::runtime_error("cannot start the console");
}

ConsoleProcess::~ConsoleProcess() {
    // A wait of 0 ms only asks whether the process still runs; one that has already exited keeps
    // its own exit code.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    // TerminateProcess returns before the process is gone, so this gives it up to 5 s to end
    // before the handles are closed.
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

HWND ConsoleProcess::topLevel(const wchar_t* className, int timeoutMs) {
    HWND found = nullptr;
    waitFor(
        [&] {
            found = findTopLevel(info_.dwProcessId, className, true);
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

HWND ConsoleProcess::window(int timeoutMs) {
    // A failed search leaves window_ null, so the next call searches again.
    if (!window_) window_ = topLevel(L"TForm1", timeoutMs);
    return window_;
}

HWND ConsoleProcess::control(int id) {
    ChildSearch search{id, nullptr};
    EnumChildWindows(window(), matchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ConsoleProcess::text(int id) { return windowText(control(id)); }

void ConsoleProcess::setText(int id, const std::wstring& text) {
    SendMessageW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ConsoleProcess::click(int id) { PostMessageW(control(id), BM_CLICK, 0, 0); }

std::wstring ConsoleProcess::statusText(int id, int part) {
    HWND bar = control(id);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, part, 0, SMTO_ABORTIFHUNG, 5000, &length))
        throw std::runtime_error("the status bar does not answer");
    // The low word is the length in characters, the high word the drawing type. One more is added
    // for the terminator: 3 characters need (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (LOWORD(length) + 1) * sizeof(wchar_t);
    // Frees the buffer in the console's process on every way out, the throws below included.
    // MEM_RELEASE requires a size of 0.
    auto release = [process = info_.hProcess](void* memory) { VirtualFreeEx(process, memory, 0, MEM_RELEASE); };
    std::unique_ptr<void, decltype(release)> remote(
        VirtualAllocEx(info_.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), release);
    if (!remote) throw std::runtime_error("no memory in the console's process");
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    // The address means something only inside the console: its status bar writes there, then
    // ReadProcessMemory copies the bytes here. A short read counts as a failure.
    if (!SendMessageTimeoutW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(remote.get()), SMTO_ABORTIFHUNG, 5000,
                             nullptr) ||
        !ReadProcessMemory(info_.hProcess, remote.get(), text.data(), bytes, &read) || read != bytes)
        throw std::runtime_error("cannot read the status bar's text");
    // Drops the terminator that was copied along, so comparisons with plain strings hold.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// The condition is checked before the clock, so even a timeout of 0 gives it one chance. A slow
// `done` is not interrupted and can overrun the limit.
bool ConsoleProcess::waitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        pumpFor(20);
    }
    return true;
}

std::optional<MessageBoxSeen> ConsoleProcess::answerMessageBox(int timeoutMs) {
    // #32770 is the system's class for dialogs, message boxes and file dialogs alike, so the
    // caller must know which of them comes next.
    HWND box = topLevel(L"#32770", timeoutMs);
    if (!box) return std::nullopt;
    MessageBoxSeen seen;
    seen.title = windowText(box);
    seen.text = windowText(GetDlgItem(box, 0xFFFF));
    // The icon sits in a static of its own when there is one: id 0x14 on Windows, 0x440 in wine.
    for (int id : {0x14, 0x440}) {
        // A static that is missing, hidden or without an icon does not count; an icon of whatever
        // kind sets the flag.
        HWND icon = GetDlgItem(box, id);
        if (icon && IsWindowVisible(icon) && SendMessageW(icon, STM_GETICON, 0, 0) != 0) seen.errorIcon = true;
    }
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    // Waits until the box is gone, or the next search by class could find this same box again.
    waitFor([&] { return !IsWindow(box); }, 5000);
    return seen;
}

bool ConsoleProcess::answerFileDialog(const std::optional<std::wstring>& fileName, int timeoutMs) {
    HWND dialog = topLevel(L"#32770", timeoutMs);
    if (!dialog) return false;
    if (fileName) {
        enterFileName(dialog, *fileName);
    } else {
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    }
    return waitFor([&] { return !IsWindow(dialog); }, 5000);
}

int ConsoleProcess::focusedControl() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window(), nullptr), &info) || !info.hwndFocus) return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

HWND ConsoleProcess::activeWindow() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window(), nullptr), &info)) return nullptr;
    return info.hwndActive;
}

void pressKey(WORD virtualKey) {
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = virtualKey;
        key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

void enterFileName(HWND dialog, std::wstring name) {
    // The file name field: the edit inside the combo box cmb13, or edt1 in older dialogs.
    HWND combo = GetDlgItem(dialog, 0x47C);
    HWND edit = combo ? editInside(combo) : GetDlgItem(dialog, 0x480);
    // The dialog takes backslashes only; give it a moment to finish filling its fields.
    std::replace(name.begin(), name.end(), L'/', L'\\');
    pumpFor(300);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

void ConsoleProcess::close() { PostMessageW(window(), WM_CLOSE, 0, 0); }

std::optional<DWORD> ConsoleProcess::waitExit(int timeoutMs) {
    // Waiting first means the code read below is a real exit code, not the mark of a process still
    // running.
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

std::wstring folderOfThisProgram() {
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // The result has no trailing separator, so callers add their own.
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// An unset variable gives an empty string, the same as one set to nothing.
std::wstring environment(const wchar_t* name) {
    wchar_t value[MAX_PATH]{};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

// Reads the whole file anew on each call, so a polling caller sees lines added since. A missing
// file gives no lines.
std::vector<std::vector<std::string>> simLogFile() {
    std::ifstream file(std::filesystem::path(environment(L"USBDLL_SIM_DIR") + L"\\usbdll-sim.log"));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        // An empty line gives no fields and a trailing empty field is dropped, so callers check
        // the size before they index.
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}
