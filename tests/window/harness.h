// The console's real window in this process, the simulated phone library beside it, and
// the modal boxes answered by a script.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form.h"
#include "common/textConversion.h"
#include "trace/eventLog.h"

// What the modal boxes showed, in order: "message: <text>" or "error: <text>".
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<std::wstring> shown;
    std::deque<std::optional<std::wstring>> fileAnswers;  // nullopt: the operator cancels
    std::function<void()> onMessage;                      // runs while a box is up

    void showMessage(HWND owner, const std::wstring& text) override;
    void showError(HWND owner, const std::wstring& text) override;
    bool openWorkbook(HWND owner, std::wstring& fileName) override;
    std::deque<std::optional<std::wstring>> saveAnswers;  // the event log's save dialog
    bool saveEventLog(HWND owner, std::wstring& fileName) override;
};

// This test program's event log, as the console's is: one file a run in the log folder.
trace::EventLog& testRunLog();

// The boxes a write of a serial ends with, as ScriptedDialogs records them.
inline const std::wstring successBox = L"message: 设置成功。";
inline const std::wstring failureBox = L"message: 设置失败!";
inline const std::wstring burnedBox = L"message: 该序列号已烧录，系统自动为你获取一个新的序列号。";

// One call the simulated library received: its time in ms, its name, its arguments as the
// log writes them (texts quoted, bytes outside printable ASCII as \xHH).
struct LibraryCall {
    double ms = 0;
    std::string op;
    std::vector<std::string> args;
    std::string line() const;  // "Op a b", for readable comparisons
};

// The simulated library's own exports, which the console never calls.
namespace sim {
void reset();  // factory state, log cleared
void clearLog();
std::vector<LibraryCall> calls();
std::vector<std::string> callLines();  // LibraryCall::line() of each call
std::string state(const std::string& key);
void ring(const char* callerAnsi);
void keyDigit(int32_t lParam);
void liftHandset();
void replaceHandset();
void unplug();
void plug();
void setResult(const char* operation, int32_t result);
void setDelay(const char* operation, int32_t ms);  // a slow phone; cleared with the results
void clearResults();
// The phone keeps only the first keepBytes bytes of a serial (negative: all); readFails: no
// GetSerialNo answers.
void setSerialMemory(int32_t keepBytes, bool readFails);
bool hasExport(const char* name);
bool waitIdle(int32_t timeoutMs);  // every queued report delivered; handles sent messages meanwhile
}  // namespace sim

// Waits, without handling this thread's messages, until `done` holds; false on timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Handles the library's reports until the phone has none left to send, and every message
    // they and the test queued.
    void settle();
    // Handles messages until `done` holds; false on timeout.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    void click(ControlId id);                // then settles
    void clickWithoutPumping(ControlId id);  // no report of the library's comes in between
    // Tab (Shift+Tab) on the focused control, through the window's message loop.
    void pressTab(bool shift = false);
    std::wstring text(ControlId id) const { return form->Text(id); }
    int tag(ControlId id) const { return form->Tag(id); }
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    bool phonePluggedIn = true;  // else the window starts as it would without the phone
    ScriptedDialogs dialogs;
    LocalTime now{2026, 12, 15, 9, 30, 5};
    std::unique_ptr<TForm1> form;
};

// A pause the console makes, measured between two times of the library's log: never shorter
// than asked (the log counts whole milliseconds), and on a busy machine only ever longer, so the
// upper bound leaves room.
::testing::AssertionResult pausedFor(double fromMs, double toMs, double pauseMs);

std::string utf8(const std::wstring& text);

// The event log from a point on, as an engineer reads it: the lines the run's log file gained
// and the lines its window (opened here) gained since, whole ("HH:MM:SS.mmm event").
class TraceMark {
public:
    explicit TraceMark(TForm1& form);
    std::vector<std::string> fileLines() const;
    std::vector<std::string> windowLines() const;

private:
    TForm1& form_;
    std::uintmax_t fileSize_;
    std::size_t windowCount_;
};
// A line without its time and, when it has one, without its duration: "→ Flash(0, 3 (600ms)) = 0".
std::string withoutTimes(const std::string& line);
// The lines, without their times, hold the expected ones in that order (others may come between).
::testing::AssertionResult holdInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
// The time of day of a line in milliseconds.
double lineMs(const std::string& line);
// The items of a list box.
std::vector<std::string> listItems(HWND list);
// Now, on the clock the library's log uses.
double unixMs();
