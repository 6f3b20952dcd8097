// The event log as an engineer at the bench meets it: what the console did and what reached
// its window, line by line, in the run's log file and in the 事件记录 window alike; the window
// opened from the system menu and with Ctrl+L, saved, copied, cleared, following new lines.
#include <dbt.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "device/usbdll.h"
#include "tests/window/harness.h"
#include "trace/eventLog.h"

namespace {

std::string hexWindow(HWND window) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return text;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::string bytes;
    if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
        std::fclose(file);
    }
    return bytes;
}

class EventLogTest : public WindowTest {
public:
    // For the table's cases.
    using WindowTest::click;
    using WindowTest::send;

protected:
    // Ctrl+L on the focused control, through the window's message loop.
    void pressCtrlL(HWND target) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(target, WM_KEYDOWN, 'L', 1);
        PostMessageW(target, WM_KEYUP, 'L', 1 | (3u << 30));
        settle();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }

    HWND logWindow() { return form->LogWindow().handle(); }
};

struct TracedCase {
    const char* name;
    std::function<void(EventLogTest&, TForm1&)> act;
    std::vector<std::string> lines;  // "{window}": the console window's handle
};

TEST_F(EventLogTest, EachEventLeavesItsLinesInOrderInTheFileAndTheWindow) {
    static const char caller[] = "13800138000";
    const TracedCase cases[] = {
        {"a switch", [](EventLogTest& t, TForm1&) { t.click(Button4); }, {"→ setLocalRecord(0, 1) = 0"}},
        {"a flash with 600ms",
         [](EventLogTest& t, TForm1& f) {
             SendMessageW(f.Item(rb3), BM_CLICK, 0, 0);
             t.click(Button9);
             SendMessageW(f.Item(rb0), BM_CLICK, 0, 0);
         },
         {"→ Flash(0, 3 (600ms)) = 0"}},
        {"the phone's status and its answer",
         [](EventLogTest& t, TForm1&) {
             sim::setResult("QueryPhoneStatus", 1);
             t.click(Button6);
             sim::clearResults();
         },
         {"→ QueryPhoneStatus(0) = 1"}},
        {"an empty outside-line code is a null pointer",
         [](EventLogTest& t, TForm1& f) {
             f.SetText(Edit3, L"");
             t.click(Button13);
         },
         {"→ SetOutcode(0, NULL) = 0"}},
        {"a caller and three digits",
         [](EventLogTest& t, TForm1&) {
             t.send(phone_message::Caller, 0, reinterpret_cast<LPARAM>(caller));
             for (LPARAM digit : {0x31, 0x32, 0x10033}) t.send(phone_message::Digit, 0, digit);
         },
         {"← WM_PHONE_CALLER \"13800138000\"", "  └ Edit4 \"13800138000\"", "← WM_PHONE_DIGIT '1' (0x0031)",
          "  └ Edit4 \"138001380001\"", "← WM_PHONE_DIGIT '2' (0x0032)", "  └ Edit4 \"1380013800012\"",
          "← WM_PHONE_DIGIT '3' (0x0033) (lParam 0x00010033)", "  └ Edit4 \"13800138000123\""}},
        {"a mute report, then one the window ignores",
         [](EventLogTest& t, TForm1&) {
             t.send(phone_message::MuteState, 0, 0x0101);
             t.send(phone_message::MuteState, 0, 2);
             t.send(phone_message::MuteState, 0, 0);
         },
         {"← WM_PHONE_MUTE 1 (lParam 0x00000101)", "  └ Button17 on, Button17 \"关闭闭音\"", "← WM_PHONE_MUTE 2",
          "← WM_PHONE_MUTE 0", "  └ Button17 off, Button17 \"开启闭音\""}},
        {"a device change binds again; an arrival does nothing",
         [](EventLogTest& t, TForm1&) {
             t.send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
             t.send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
         },
         {"← WM_DEVICECHANGE 0x8000 DBT_DEVICEARRIVAL", "← WM_DEVICECHANGE 7 DBT_DEVNODES_CHANGED",
          "→ BindWindow({window}) = 0"}},
        {"the unnamed messages by number",
         [](EventLogTest& t, TForm1&) {
             t.send(WM_USER + 706, 0, 0);
             t.send(WM_USER + 708, 0, 0);
         },
         {"← WM_USER+706", "← WM_USER+708"}},
        {"a recording: the channel, the pause, the file",
         [](EventLogTest& t, TForm1&) {
             t.click(Button14);
             t.click(Button14);
         },
         {"→ setTalkRecord(0, 1) = 0", "→ Sleep(200)", "→ StartRecordFile(0, \"20261215093005.mp3\") = 0",
          "→ StopRecordFile(0) = 0", "→ Sleep(200)", "→ setTalkRecord(0, 0) = 0"}},
        {"the phone's serial read back, which it does not have",
         [](EventLogTest& t, TForm1&) { t.click(Button8); },
         {"→ GetSerialNo(0, buffer → \"\") = -1"}},
    };
    const std::string window = hexWindow(form->Handle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceMark mark(*form);
        c.act(*this, *form);
        settle();
        std::vector<std::string> expected;
        for (std::string line : c.lines) {
            if (const auto at = line.find("{window}"); at != std::string::npos) line.replace(at, 8, window);
            expected.push_back(line);
        }
        const auto fileLines = mark.fileLines();
        EXPECT_TRUE(holdInOrder(fileLines, expected));
        EXPECT_EQ(mark.windowLines(), fileLines) << "the window shows what the file holds";
    }
}

TEST_F(EventLogTest, ADialWithPrefixAndWaitShowsBothCallsTwoSecondsApart) {
    const TraceMark mark(*form);
    form->SetText(ComboBox1, L"9");
    form->SetText(SpinEdit1, L"2");
    form->SetText(Edit6, L"12345");
    click(Button3);
    const auto lines = mark.fileLines();
    ASSERT_TRUE(holdInOrder(lines, {"→ StartDial(0, \"9\") = 0", "→ Sleep(2000)", "→ StartDial(0, \"12345\") = 0"}));
    std::vector<double> dials;
    for (const auto& line : lines)
        if (withoutTimes(line).rfind("→ StartDial", 0) == 0) dials.push_back(lineMs(line));
    ASSERT_EQ(dials.size(), 2u);
    EXPECT_TRUE(pausedFor(dials[0], dials[1], 2000));
    EXPECT_EQ(mark.windowLines(), lines);
}

TEST_F(EventLogTest, TextsAreShownAsTheLibraryGetsThemInTheCodePage) {
    if (GetACP() != 936) GTEST_SKIP() << "runs under code page 936";
    const TraceMark mark(*form);
    form->SetText(ComboBox1, L"");
    form->SetText(SpinEdit1, L"0");
    form->SetText(Edit6, L"分机\"8\"");
    click(Button3);
    static const char gbk[] = "\xD5\xC5\xC8\xFD";  // 张三 in GBK
    send(phone_message::Caller, 0, reinterpret_cast<LPARAM>(gbk));
    EXPECT_TRUE(holdInOrder(mark.fileLines(), {"→ StartDial(0, \"分机\\x228\\x22\") = 0", "← WM_PHONE_CALLER \"张三\"",
                                               "  └ Edit4 \"张三\""}));
}

TEST_F(EventLogTest, MissingFunctionByNameIsTraced) {
    if (sim::hasExport("OffHookCtrl")) GTEST_SKIP() << "runs against the library without OffHookCtrl";
    const TraceMark mark(*form);
    click(Button20);
    EXPECT_TRUE(holdInOrder(mark.fileLines(), {"→ OffHookCtrl(0) by name = function not found"}));
    EXPECT_EQ(mark.windowLines(), mark.fileLines());
}

TEST_F(EventLogTest, CallByNameIsTraced) {
    if (!sim::hasExport("OffHookCtrl")) GTEST_SKIP() << "runs against the library with OffHookCtrl";
    const TraceMark mark(*form);
    click(Button20);
    EXPECT_TRUE(holdInOrder(mark.fileLines(),
                            {"→ OffHookCtrl(0) by name = called", "← WM_PHONE_OFFHOOK", "  └ Button2 on, Button2 \"挂机\""}));
}

TEST_F(EventLogTest, CtrlLAndTheSystemMenuOpenTheWindowAndClosingOnlyHidesIt) {
    // The item in the console's system menu, found as the operator finds it: by its text.
    HMENU menu = GetSystemMenu(form->Handle(), FALSE);
    UINT command = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t caption[64]{};
        GetMenuStringW(menu, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
        if (std::wstring(caption).rfind(L"事件记录…", 0) == 0) command = GetMenuItemID(menu, i);
    }
    ASSERT_NE(command, 0u) << "no 事件记录… in the system menu";
    ASSERT_FALSE(logWindow() && IsWindowVisible(logWindow()));

    PostMessageW(form->Handle(), WM_SYSCOMMAND, command, 0);
    settle();
    ASSERT_TRUE(logWindow());
    EXPECT_TRUE(IsWindowVisible(logWindow()));
    wchar_t title[32]{};
    GetWindowTextW(logWindow(), title, 32);
    EXPECT_EQ(std::wstring(title), L"事件记录");

    SendMessageW(logWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(logWindow()));
    EXPECT_FALSE(IsWindowVisible(logWindow()));
    EXPECT_TRUE(IsWindowVisible(form->Handle())) << "closing the log closed the console";

    // Ctrl+L on any control of the console, and on the log window itself.
    form->Focus(Edit6);
    pressCtrlL(GetFocus());
    EXPECT_TRUE(IsWindowVisible(logWindow()));
    pressCtrlL(form->LogWindow().lines());
    EXPECT_TRUE(IsWindowVisible(logWindow()));
    // What it shows was there before it opened, too.
    EXPECT_FALSE(listItems(form->LogWindow().lines()).empty());
}

TEST_F(EventLogTest, SaveWritesTheLinesAsUtf8AndCopyAndClearWork) {
    const TraceMark mark(*form);
    click(Button4);
    click(Button4);
    send(phone_message::MuteState, 0, 1);
    settle();
    const auto shown = listItems(form->LogWindow().lines());

    // An ASCII name: wine under a locale the system has not generated cannot make others.
    const auto saved = std::filesystem::current_path() / L"saved-events.txt";
    std::filesystem::remove(saved);
    dialogs.saveAnswers.push_back(saved.wstring());
    SendMessageW(form->LogWindow().button(2), BM_CLICK, 0, 0);
    EXPECT_TRUE(dialogs.saveAnswers.empty()) << "no save dialog";
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{}) << "the save failed";
    const std::string bytes = readWholeFile(saved);
    std::string expected;
    for (const auto& line : shown) expected += line + "\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.find("  └ Button17 on, Button17 \"关闭闭音\""), std::string::npos) << "not UTF-8";
    // A cancelled dialog writes nothing.
    std::filesystem::remove(saved);
    dialogs.saveAnswers.push_back(std::nullopt);
    SendMessageW(form->LogWindow().button(2), BM_CLICK, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(saved));

    // 复制 with nothing selected: every line.
    SendMessageW(form->LogWindow().button(1), BM_CLICK, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    const std::string clipboard = copied ? narrow(copied) : "";
    if (copied) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(clipboard, expected);

    // 清除 empties the window; the file keeps everything and the window goes on.
    SendMessageW(form->LogWindow().button(0), BM_CLICK, 0, 0);
    EXPECT_TRUE(listItems(form->LogWindow().lines()).empty());
    click(Button5);
    const auto after = listItems(form->LogWindow().lines());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(withoutTimes(after[0]), "→ Bell(0, 0) = 0");
    EXPECT_TRUE(holdInOrder(mark.fileLines(), {"→ setLocalRecord(0, 1) = 0", "→ setLocalRecord(0, 0) = 0",
                                               "← WM_PHONE_MUTE 1", "→ Bell(0, 0) = 0"}));
}

TEST_F(EventLogTest, TheWindowKeepsTheLastLinesAndFollowsUnlessScrolledUp) {
    // A log of its own, in memory, so the run's file is not filled for this.
    trace::EventLog log;
    EventLogWindow window(log, dialogs);
    window.attach(form->Handle());
    window.show();
    HWND list = window.lines();
    for (int i = 0; i < 200; ++i) log.add("line " + std::to_string(i));
    settle();
    const auto count = [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0); };
    const auto top = [&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0); };
    EXPECT_GT(top(), 100) << "the newest line is not in view";

    // Scrolled up, the view stays where the engineer put it.
    SendMessageW(list, LB_SETTOPINDEX, 10, 0);
    log.add("while reading");
    settle();
    EXPECT_EQ(top(), 10);
    // Back at the bottom, it follows again.
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    const auto bottom = top();
    log.add("followed");
    settle();
    EXPECT_EQ(top(), bottom + 1);

    for (int i = 0; i < static_cast<int>(trace::EventLog::MaxLines); ++i) log.add("more " + std::to_string(i));
    settle();
    EXPECT_EQ(count(), static_cast<LRESULT>(trace::EventLog::MaxLines));
    const auto items = listItems(list);
    EXPECT_EQ(withoutTimes(items.front()), "more 0");
    EXPECT_EQ(withoutTimes(items.back()), "more 9999");
    DestroyWindow(window.handle());
}

}  // namespace
