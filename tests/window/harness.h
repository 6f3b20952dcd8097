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

// What the modal boxes showed, in order: "message: <text>" or "error: <text>".
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<std::wstring> shown;
    std::deque<std::optional<std::wstring>> fileAnswers;  // nullopt: the operator cancels
    std::function<void()> onMessage;                      // runs while a box is up

    void showMessage(const std::wstring& text) override;
    void showError(const std::wstring& text) override;
    bool openWorkbook(HWND owner, std::wstring& fileName) override;
};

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
bool hasExport(const char* name);
}  // namespace sim

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Handles every queued message, and the library's reports, for about `ms`.
    void pump(int ms = 50);
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
    void click(ControlId id);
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

std::string utf8(const std::wstring& text);
// Now, on the clock the library's log uses.
double unixMs();
