// The phone commands, clicked in the real window, checked in the simulated library's log.
#include <algorithm>

#include "device/usbdll.h"
#include "tests/window/harness.h"

namespace {

using CommandTest = WindowTest;

// Runs one table over the switches. A first click must turn the button on, send firstValue and
// change the caption; the second must undo it, which leaves the button ready for other cases. Bell
// runs the other way round: its first click sends 0.
TEST_F(CommandTest, EverySwitchOverTwoClicks) {
    struct Case {
        ControlId button;
        const char* op;
        const char* firstValue;
        const wchar_t* firstCaption;
        const char* secondValue;
        const wchar_t* secondCaption;
    } cases[] = {
        {Button4, "setLocalRecord", "1", L"PC关", "0", L"PC开"},
        {Button18, "setTalkRecord", "1", L"录音I/O关", "0", L"录音I/O开"},
        {Button19, "setLeaveRecord", "1", L"留言I/O关", "0", L"留言I/O开"},
        {Button5, "Bell", "0", L"振铃开", "1", L"振铃关"},
        {Button10, "SetDialTone", "1", L"拨号音关", "0", L"拨号音开"},
        {Button11, "SetAutoAnswer", "1", L"自动接听关", "0", L"自动接听开"},
        {Button16, "Hold", "1", L"关闭保留", "0", L"开启保留"},
        {Button17, "Mute", "1", L"关闭闭音", "0", L"开启闭音"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        sim::clearLog();
        click(c.button);
        EXPECT_EQ(tag(c.button), TForm1::ToggleOn);
        EXPECT_EQ(text(c.button), c.firstCaption);
        click(c.button);
        EXPECT_EQ(tag(c.button), TForm1::ToggleOff);
        EXPECT_EQ(text(c.button), c.secondCaption);
        settle();  // let the mute reports come back
        // Comparing the whole log also catches extra calls, such as a mute report that sets off
        // another Mute.
        EXPECT_EQ(sim::callLines(), (std::vector<std::string>{std::string(c.op) + " 0 " + c.firstValue,
                                                              std::string(c.op) + " 0 " + c.secondValue}));
    }
}

// The report of state 1 puts the switch on without a click, so the first click sends 0, where the
// table above expects 1.
TEST_F(CommandTest, MuteSwitchFollowsTheReportedState) {
    send(phone_message::MuteState, 0, 1);
    click(Button17);
    EXPECT_EQ(text(Button17), L"开启闭音");
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{"Mute 0 0"});
}

// Follows the button through both states. clickWithoutPumping keeps a report from being handled
// between two clicks, so the second click still sees the old state and must repeat the same call.
TEST_F(CommandTest, HookButtonChoosesByTheReportedState) {
    // Off hook at start: two clicks with no report in between both take the phone off hook.
    clickWithoutPumping(Button2);
    clickWithoutPumping(Button2);
    EXPECT_EQ(sim::callLines(), (std::vector<std::string>{"OffHookCtrl 0", "OffHookCtrl 0"}));
    // The library's report, not the click, turns the button.
    ASSERT_TRUE(pumpUntil([&] { return text(Button2) == L"挂机"; }));
    // The button now shows off hook, so this click hangs up, and the caption turns back once that
    // report arrives.
    sim::clearLog();
    click(Button2);
    ASSERT_TRUE(pumpUntil([&] { return text(Button2) == L"摘机"; }));
    // Sets the off-hook state through the message itself, with no call to the library, so the log
    // below holds the two clicks alone.
    send(phone_message::OffHook);
    sim::clearLog();
    clickWithoutPumping(Button2);
    clickWithoutPumping(Button2);
    EXPECT_EQ(sim::callLines(), (std::vector<std::string>{"HangUpCtrl 0", "HangUpCtrl 0"}));
    settle();
    // Button20 takes the phone off hook whatever the state.
    send(phone_message::OffHook);
    // In this state Button2 would hang up, which is what sets Button20 apart. The first call is
    // checked, whatever follows it.
    sim::clearLog();
    click(Button20);
    EXPECT_EQ(sim::callLines()[0], "OffHookCtrl 0");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Needs a library built without the export and is skipped elsewhere. Both buttons that take the
// phone off hook must give the message, so it is expected twice.
TEST_F(CommandTest, MissingHookFunctionIsReported) {
    if (sim::hasExport("OffHookCtrl")) GTEST_SKIP() << "runs against the library without OffHookCtrl";
    click(Button2);
    click(Button20);
    EXPECT_EQ(dialogs.shown,
              (std::vector<std::wstring>{L"message: OffHookCtrl函数没有找到", L"message: OffHookCtrl函数没有找到"}));
}

// waitMs is the pause expected after the wait text has been interpreted, so an empty text stands
// beside 1000 and "0x10", which is 16, beside the upper limit of 5000.
struct DialCase {
    const char* name;
    std::wstring prefix, wait, number;
    std::vector<std::string> calls;
    double waitMs;  // between the prefix (or the click) and the number
};

// Checks the calls and the time between them. The wait applies without a prefix too: "no prefix,
// wait 2" must pause 2000 ms between the click and the number.
TEST_F(CommandTest, DiallingWithAndWithoutPrefixAndWait) {
    const DialCase cases[] = {
        {"empty number sends nothing", L"9", L"3", L"", {}, 0},
        {"no prefix, wait 2", L"", L"2", L"12345", {"StartDial 0 \"12345\""}, 2000},
        {"prefix 0, wait 0", L"0", L"0", L"12345", {"StartDial 0 \"0\"", "StartDial 0 \"12345\""}, 0},
        {"emptied spin field waits 1", L"9", L"", L"800", {"StartDial 0 \"9\"", "StartDial 0 \"800\""}, 1000},
        {"hexadecimal wait", L"", L"$2", L"1", {"StartDial 0 \"1\""}, 2000},
        {"negative wait is no wait", L"", L" -3", L"1", {"StartDial 0 \"1\""}, 0},
        {"wait beyond the range is 5", L"", L"0x10", L"1", {"StartDial 0 \"1\""}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log must be empty for each case, since the count of calls below decides where the
        // measured pause begins.
        sim::clearLog();
        form->SetText(ComboBox1, c.prefix);
        form->SetText(SpinEdit1, c.wait);
        form->SetText(Edit6, c.number);
        const double clickMs = unixMs();
        click(Button3);
        if (c.calls.empty()) {
            EXPECT_LT(unixMs() - clickMs, 2000) << "waited without dialling";  // the wait asked was 3 s
        }
        // One snapshot serves both the texts and the times, so they belong to the same calls.
        const auto calls = sim::calls();
        std::vector<std::string> lines;
        for (const auto& call : calls) lines.push_back(call.line());
        EXPECT_EQ(lines, c.calls);
        if (calls.empty()) continue;
        // With two calls the pause lies between prefix and number; with one it is counted from
        // just before the click.
        const double from = calls.size() == 2 ? calls[0].ms : clickMs;
        EXPECT_TRUE(pausedFor(from, calls.back().ms, c.waitMs));
    }
}

// The prefix and the number have the same limit of 254 bytes, with a message of their own each.
// The third number is 1, 2, U+0E22, 3, because the escape takes exactly four digits; it relies on
// a code page that lacks this character.
TEST_F(CommandTest, DialTextsThatCannotBeSentAreRefused) {
    struct Case {
        std::wstring prefix, number, message;
    } cases[] = {
        {L"9", std::wstring(255, L'1'), L"message: 拨号号码超过254个字节，未发送到话机。"},
        {std::wstring(300, L'0'), L"123", L"message: 拨号前缀超过254个字节，未发送到话机。"},
        {L"", L"12\u0e223", L"message: 拨号号码含有当前系统代码页无法表示的字符，未发送到话机。"},
    };
    form->SetText(SpinEdit1, L"0");
    for (const auto& c : cases) {
        dialogs.shown.clear();
        form->SetText(ComboBox1, c.prefix);
        form->SetText(Edit6, c.number);
        click(Button3);
        EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{c.message});
    }
    // Covers the three cases together: after the overlong prefix is refused, the valid number 123
    // must not go out on its own.
    EXPECT_TRUE(sim::callLines().empty());
    // 254 bytes still go.
    form->SetText(ComboBox1, L"");
    form->SetText(Edit6, std::wstring(254, L'1'));
    click(Button3);
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{"StartDial 0 \"" + std::string(254, '1') + "\""});
}

// Leaving the field clamps a number to 0 through 5: 9 becomes 5 and -2 becomes 0. Text that is not
// a number, or no text, stays as typed.
TEST_F(CommandTest, SpinFieldPullsAValueIntoItsRangeWhenLeft) {
    for (auto [typed, kept] : {std::pair{L"9", L"5"}, {L"-2", L"0"}, {L"3", L"3"}, {L"abc", L"abc"}, {L"", L""}}) {
        // The field must hold the focus first, or moving it to Edit6 would not count as leaving.
        SetFocus(form->Item(SpinEdit1));
        form->SetText(SpinEdit1, typed);
        SetFocus(form->Item(Edit6));
        settle();
        EXPECT_EQ(text(SpinEdit1), kept);
    }
}

// Flash and ZhuanBo read one group, SetFlashTime the other. The code sent follows the button's
// place, not its milliseconds: rb3 gives 3, rb00 gives 0 and rb22 gives 2. Changing one group must
// leave the other's code alone.
TEST_F(CommandTest, DurationCodesFromTheTwoRadioGroups) {
    click(rb3);   // "600ms" for flash and transfer
    click(rb00);  // "100ms" for the flash time
    click(Button9);
    click(Button15);
    click(Button12);
    click(rb4);
    click(rb22);
    click(Button9);
    click(Button12);
    EXPECT_EQ(sim::callLines(), (std::vector<std::string>{"Flash 0 3", "ZhuanBo 0 3", "SetFlashTime 0 0", "Flash 0 4",
                                                          "SetFlashTime 0 2"}));
    // Should two be checked at once, the last one found wins.
    SendMessageW(form->Item(rb1), BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK on rb1 does not clear rb4, which a click would do, so both are checked and the
    // expected 4 is rb4's.
    sim::clearLog();
    click(Button15);
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{"ZhuanBo 0 4"});
}

// An empty field must arrive as NULL, not as an empty string. The code is passed as text, so "#01"
// keeps its sign and its zero.
TEST_F(CommandTest, OutsideLineCode) {
    click(Button13);
    form->SetText(Edit3, L"9");
    click(Button13);
    form->SetText(Edit3, L"#01");
    click(Button13);
    EXPECT_EQ(sim::callLines(),
              (std::vector<std::string>{"SetOutcode 0 NULL", "SetOutcode 0 \"9\"", "SetOutcode 0 \"#01\""}));
}

// The order of the cases matters, as they share one label. Results other than 0 and 1 leave it as
// it is: at first the starting caption, later the last known state, so the same 2 is expected with
// two different texts.
TEST_F(CommandTest, PhoneStatusQuery) {
    struct Case {
        int32_t result;
        const wchar_t* label;
    } cases[] = {
        {2, L"查询话机状态："},     {-1, L"查询话机状态："},    {1, L"当前话机状态：摘机"},
        {0, L"当前话机状态：挂机"}, {2, L"当前话机状态：挂机"}, {-1, L"当前话机状态：挂机"},
    };
    for (const auto& c : cases) {
        sim::setResult("QueryPhoneStatus", c.result);
        click(Button6);
        EXPECT_EQ(text(Label6), c.label) << c.result;
    }
    // One library call per click, also for the results that change nothing.
    EXPECT_EQ(sim::calls().size(), std::size(cases));
    EXPECT_EQ(sim::calls()[0].line(), "QueryPhoneStatus 0");
}

// The fixed clock gives the file name, with zeros in front of single digits: 7 March, 14:05:09
// becomes 20260307140509. The channel must be open before the file starts and may close only after
// it has stopped, with 200 ms between the two steps both times.
TEST_F(CommandTest, RecordingStartsAndStopsInOrderWithPauses) {
    now = {2026, 3, 7, 14, 5, 9};
    click(Button14);
    EXPECT_EQ(text(Button14), L"停止录音");
    EXPECT_EQ(tag(Button14), TForm1::ToggleOn);
    click(Button14);
    EXPECT_EQ(text(Button14), L"开始录音");
    const auto calls = sim::calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].line(), "setTalkRecord 0 1");
    EXPECT_EQ(calls[1].line(), "StartRecordFile 0 \"20260307140509.mp3\"");
    EXPECT_EQ(calls[2].line(), "StopRecordFile 0");
    EXPECT_EQ(calls[3].line(), "setTalkRecord 0 0");
    EXPECT_TRUE(pausedFor(calls[0].ms, calls[1].ms, 200));
    EXPECT_TRUE(pausedFor(calls[2].ms, calls[3].ms, 200));
    // The recording channel's own switch keeps its state.
    EXPECT_EQ(text(Button18), L"录音I/O开");
    EXPECT_EQ(tag(Button18), TForm1::ToggleOff);
}

// Names come from the clock alone, so two recordings within one second get the same name; the
// repeated last time expects exactly that.
TEST_F(CommandTest, RecordingNamesFollowTheClockAcrossMidnightAndWithinASecond) {
    for (LocalTime t :
         {LocalTime{2026, 12, 31, 23, 59, 59}, LocalTime{2027, 1, 1, 0, 0, 0}, LocalTime{2027, 1, 1, 0, 0, 0}}) {
        now = t;
        click(Button14);
        click(Button14);
    }
    std::vector<std::string> names;
    // args[1] is the file name as logged, with its quotes.
    for (const auto& call : sim::calls())
        if (call.op == "StartRecordFile") names.push_back(call.args[1]);
    EXPECT_EQ(names,
              (std::vector<std::string>{"\"20261231235959.mp3\"", "\"20270101000000.mp3\"", "\"20270101000000.mp3\""}));
    // The channel switch stays as the operator left it while recordings come and go.
    click(Button18);
    sim::clearLog();
    click(Button14);
    click(Button14);
    // Stopping a recording closes the channel even though the operator had switched it on, while
    // the button still shows the operator's choice.
    EXPECT_EQ(sim::calls().back().line(), "setTalkRecord 0 0");
    EXPECT_EQ(text(Button18), L"录音I/O关");
}

}  // namespace
