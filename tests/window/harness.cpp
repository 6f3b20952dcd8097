#include "tests/window/harness.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "device/usbdll.h"
#include "trace/runLog.h"

void ScriptedDialogs::showMessage(HWND, const std::wstring& text) {
    shown.push_back(L"message: " + text);
    if (onMessage) onMessage();
}

void ScriptedDialogs::showError(HWND, const std::wstring& text) { shown.push_back(L"error: " + text); }

namespace {

// A file dialog's next scripted answer: the name picked, or a cancel.
bool answerFileDialog(std::deque<std::optional<std::wstring>>& answers, const char* dialog, std::wstring& fileName) {
    if (answers.empty()) throw std::logic_error(std::string("the test did not expect a ") + dialog);
    const auto answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    fileName = *answer;
    return true;
}

}  // namespace

bool ScriptedDialogs::openWorkbook(HWND, std::wstring& fileName) {
    return answerFileDialog(fileAnswers, "file dialog", fileName);
}

bool ScriptedDialogs::saveEventLog(HWND, std::wstring& fileName) {
    return answerFileDialog(saveAnswers, "save dialog", fileName);
}

trace::EventLog& testRunLog() {
    static const auto log = trace::openRunLog();
    return *log;
}

std::string LibraryCall::line() const {
    std::string s = op;
    for (const auto& a : args) s += " " + a;
    return s;
}

namespace sim {
namespace {

template <typename Function>
Function exported(const char* name) {
    // GetModuleHandleW does not load anything: the library must already be in the process.
    auto address = GetProcAddress(GetModuleHandleW(L"usbdll.dll"), name);
    if (!address) throw std::runtime_error(std::string("the simulated library lacks ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

using NoArgs = int32_t(__stdcall*)();
using TextArg = int32_t(__stdcall*)(const char*);
using IntArg = int32_t(__stdcall*)(int32_t);

}  // namespace

void reset() {
    exported<NoArgs>("SimResetState")();
    clearResults();
    clearLog();
}
void clearLog() { exported<NoArgs>("SimClearLog")(); }
void ring(const char* caller) { exported<TextArg>("SimRing")(caller); }
void keyDigit(int32_t lParam) { exported<IntArg>("SimKeyDigit")(lParam); }
void liftHandset() { exported<NoArgs>("SimLiftHandset")(); }
void replaceHandset() { exported<NoArgs>("SimReplaceHandset")(); }
void unplug() { exported<NoArgs>("SimUnplug")(); }
void plug() { exported<NoArgs>("SimPlug")(); }
void setResult(const char* op, int32_t result) {
    exported<int32_t(__stdcall*)(const char*, int32_t)>("SimSetResult")(op, result);
}
void setDelay(const char* op, int32_t ms) {
    exported<int32_t(__stdcall*)(const char*, int32_t)>("SimSetDelay")(op, ms);
}
void clearResults() { exported<NoArgs>("SimClearResults")(); }
void setSerialMemory(int32_t keepBytes, bool readFails) {
    exported<int32_t(__stdcall*)(int32_t, int32_t)>("SimSetSerialMemory")(keepBytes, readFails ? 1 : 0);
}
bool hasExport(const char* name) { return GetProcAddress(GetModuleHandleW(L"usbdll.dll"), name) != nullptr; }
bool waitIdle(int32_t timeoutMs) { return exported<IntArg>("SimWaitIdle")(timeoutMs) == 0; }

// The export returns the length of the whole text, however little fitted into the buffer. The loop
// repeats until that length is below the buffer's size, with room for the terminator.
static std::string bufferedText(const char* exportName) {
    auto copy = exported<int32_t(__stdcall*)(char*, int32_t)>(exportName);
    // The text may grow between asking its length and copying it (another thread's calls).
    std::string text(1, '\0');
    for (;;) {
        const auto length = static_cast<std::size_t>(copy(text.data(), static_cast<int32_t>(text.size())));
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        // For a text of 1000 bytes the first call, with one byte, returns 1000 and the buffer
        // becomes 1256; the second call fits and is cut to 1000. The spare 256 absorb what is
        // logged in between.
        text.resize(length + 256);
    }
}

// One line per call, its fields separated by tabs: time, name, then any number of arguments. A
// line whose first field is not a number makes stod throw.
std::vector<LibraryCall> calls() {
    std::vector<LibraryCall> result;
    std::istringstream lines(bufferedText("SimCallLog"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        LibraryCall call;
        std::string field;
        std::getline(fields, field, '\t');
        call.ms = std::stod(field);
        std::getline(fields, call.op, '\t');
        while (std::getline(fields, field, '\t')) call.args.push_back(field);
        result.push_back(call);
    }
    return result;
}

std::vector<std::string> callLines() {
    std::vector<std::string> lines;
    for (const auto& c : calls()) lines.push_back(c.line());
    return lines;
}

// The equals sign is part of the prefix, so a key does not match a longer one that starts the
// same. An unknown key and an empty value both give an empty string.
std::string state(const std::string& key) {
    std::istringstream lines(bufferedText("SimState"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

}  // namespace sim

void WindowTest::SetUp() {
    sim::reset();
    if (!phonePluggedIn) sim::unplug();
    form = std::make_unique<TForm1>(
        dialogs, [this] { return now; }, testRunLog());
    ASSERT_TRUE(form->Create(GetModuleHandleW(nullptr), SW_SHOWNOACTIVATE));
    // The phone reports connected once the window is bound.
    if (phonePluggedIn) {
        ASSERT_TRUE(pumpUntil([&] { return tag(Button1) == TForm1::ToggleOn; }));
    }
    settle();
    sim::clearLog();
}

void WindowTest::TearDown() {
    // A retired window lives on through later tests; unbinding keeps the phone's reports away from
    // it.
    UnBindWindow();
    // Destroying or hiding a window costs wine about two seconds; the test's windows (and the
    // forms that own them) stay until the process ends.
    static auto* retired = new std::vector<std::unique_ptr<TForm1>>;
    // The vector is allocated and not deleted, so the forms' destructors do not run at exit
    // either. After the move form is null.
    retired->push_back(std::move(form));
}

namespace {

// Handles what is queued now, without waiting for more; false when nothing was.
bool handleQueued(TForm1* form) {
    bool any = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        // Dropped, though counted as handled: closing a window must not stop the test's pumping.
        if (msg.message == WM_QUIT) continue;
        // As the console's own message loop: the window's keyboard navigation first.
        if (form && form->HandleDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return any;
}

}  // namespace

// Idle phone first, queue second: only a round that finds both quiet ends the loop. The limit of
// 100 rounds turns an endless exchange into a failure. A failed ASSERT leaves this method alone,
// so the caller goes on in a test already marked failed.
void WindowTest::settle() {
    // A handled message may make the console call the library, which then reports again.
    for (int round = 0; round < 100; ++round) {
        ASSERT_TRUE(sim::waitIdle(10000)) << "the simulated phone never finished reporting";
        if (!handleQueued(form.get())) return;
    }
    FAIL() << "messages keep coming";
}

bool WindowTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        handleQueued(form.get());
        // Wakes for a message or after 5 ms, so a condition that changes without a message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polls, leaving the core to others
    }
    return true;
}

void WindowTest::click(ControlId id) {
    clickWithoutPumping(id);
    settle();
}

// A posted key message carries no Shift state; the navigation reads it from the thread's keyboard
// state. Shift must therefore stay set until settle() has handled the keys, and is released
// afterwards.
void WindowTest::pressTab(bool shift) {
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
    // Bits 30 and 31 say the key was down and is being released, as in a real key-up.
    PostMessageW(focus, WM_KEYUP, VK_TAB, 1 | (3u << 30));
    settle();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// SendMessage returns once the click handler has finished, without dispatching what is posted to
// the queue.
void WindowTest::clickWithoutPumping(ControlId id) { SendMessageW(form->Item(id), BM_CLICK, 0, 0); }

LRESULT WindowTest::send(UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(form->Handle(), msg, wParam, lParam);
}

std::string utf8(const std::wstring& text) { return narrow(text); }

double unixMs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const auto ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts 100 ns steps from 1601, so 10000 make a millisecond. The subtracted constant
    // is the time from 1601 to 1970 in milliseconds.
    return ticks / 10000.0 - 11644473600000.0;
}

::testing::AssertionResult pausedFor(double fromMs, double toMs, double pauseMs) {
    const double pause = toMs - fromMs;
    // For a pause of 200 ms this accepts from 198 up to just under 1000. The 2 ms cover the
    // rounding of both times.
    if (pause >= pauseMs - 2 && pause < pauseMs + 800) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "paused " << pause << " ms, not " << pauseMs;
}

std::vector<std::string> listItems(HWND list) {
    std::vector<std::string> items;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
        items.push_back(narrow(item));
    }
    return items;
}

TraceMark::TraceMark(TForm1& form) : form_(form) {
    form_.LogWindow().show();
    form_.LogWindow().flush();
    fileSize_ = std::filesystem::file_size(testRunLog().path());
    windowCount_ = static_cast<std::size_t>(SendMessageW(form_.LogWindow().lines(), LB_GETCOUNT, 0, 0));
}

std::vector<std::string> TraceMark::fileLines() const {
    std::ifstream file(testRunLog().path(), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(fileSize_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> TraceMark::windowLines() const {
    form_.LogWindow().flush();
    auto items = listItems(form_.LogWindow().lines());
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(windowCount_, items.size())));
    return items;
}

std::string withoutTimes(const std::string& line) {
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d )"), duration(R"(  \(\d+\.\d\d ms\)$)");
    return std::regex_replace(std::regex_replace(line, stamp, ""), duration, "");
}

::testing::AssertionResult holdInOrder(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& expected) {
    std::size_t next = 0;
    for (const auto& line : lines)
        if (next < expected.size() && withoutTimes(line) == expected[next]) ++next;
    if (next == expected.size()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "missing, in order: \"" << expected[next] << "\"\nlines:";
    for (const auto& line : lines) failure << "\n  " << line;
    return failure;
}

double lineMs(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms);
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}
