// The phone panel: a person's actions reach the console as the driver's reports, and the
// console's commands show on the panel.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/panelIds.h"
#include "tests/sim/simFixture.h"

namespace id = sim::panel_id;

namespace {

// For EnumWindows: TRUE goes on to the next window, FALSE ends the search with the handle stored
// through the parameter. Both the process and the window class must match.
BOOL CALLBACK matchPanel(HWND window, LPARAM found) {
    wchar_t name[64];
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !GetClassNameW(window, name, 64) || std::wstring(name) != id::PanelClass) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// This process's panel (another process may have one too).
HWND findPanel() {
    // Stays null when no window matches. The result of EnumWindows can't tell, being FALSE also
    // when the callback ends the search.
    HWND found = nullptr;
    EnumWindows(matchPanel, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A text beyond 4095 characters comes back cut. The buffer starts zeroed, so a window that gives
// nothing reads as empty.
std::wstring text(HWND window) {
    wchar_t buffer[4096] = {};
    SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

}  // namespace

// Finds the panel once the simulator is set up, and works it through its controls as a person
// would. What it shows is read through headline() and shownState(), which settle first so that a
// change still on its way to the panel is not missed.
class Panel : public SimTest {
protected:
    void SetUp() override {
        // Comes first, because the panel must exist before it is looked for.
        SimTest::SetUp();
        panel = findPanel();
        // A fatal failure in SetUp keeps the test body from running with a null window.
        ASSERT_NE(nullptr, panel);
    }
    HWND control(int controlId) const { return GetDlgItem(panel, controlId); }
    // Sent rather than posted, so the button has handled the click before the next line runs.
    void click(int controlId) { SendMessageW(control(controlId), BM_CLICK, 0, 0); }
    std::wstring headline() {
        settle();
        return text(control(id::Headline));
    }
    std::wstring shownState() {
        settle();
        return text(control(id::State));
    }
    HWND panel = nullptr;
};

TEST_F(Panel, IsTitledPhoneAndShowsTheStateLines) {
    EXPECT_EQ(L"Phone", text(panel));
    EXPECT_EQ(L"On hook", headline());
    std::wstring expected;
    // The panel parts its lines with \r\n, the simulator's state with \n alone.
    for (char c : simState()) expected += c == '\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    EXPECT_EQ(expected, shownState());
}

TEST_F(Panel, WhatAPersonDoesIsInThePhonesReadableLog) {
    const std::wstring path = stateFolder + L"\\usbdll-sim-events.log";
    DeleteFileW(path.c_str());
    SendMessageW(control(id::Caller), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"95555"));
    click(id::Ring);
    click(id::Hook);
    click(id::keyId('5'));
    click(id::Mute);
    click(id::Mute);
    click(id::Hook);
    click(id::Cable);
    click(id::Cable);
    settle();
    std::vector<std::string> events;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);)
        if (line.find("  panel: ") != std::string::npos) events.push_back(line.substr(line.find("panel: ")));
    EXPECT_EQ(events, (std::vector<std::string>{"panel: ring \"95555\"", "panel: handset lifted", "panel: key '5'",
                                                "panel: mute on", "panel: mute off", "panel: handset replaced",
                                                "panel: unplugged", "panel: plugged in"}));
}

TEST_F(Panel, RingAndKeysReachTheConsole) {
    SendMessageW(control(id::Caller), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"95555"));
    click(id::Ring);
    for (char key : std::string("1*#0")) click(id::keyId(key));
    SendMessageW(control(id::Caller), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    click(id::Ring);
    settle();
    // Ringing with the caller field emptied gives a Caller report without a text, the last entry
    // here.
    std::vector<Received> expected{{Caller, 0, 0, "95555"},       {Digit, 0, '1', std::nullopt},
                                   {Digit, 0, '*', std::nullopt}, {Digit, 0, '#', std::nullopt},
                                   {Digit, 0, '0', std::nullopt}, {Caller, 0, 0, std::nullopt}};
    // The loop below indexes the received list by the expected one, so their sizes must agree
    // first.
    ASSERT_EQ(expected.size(), console->received().size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Received& got = console->received()[i];
        EXPECT_EQ(expected[i].message, got.message) << i;
        EXPECT_EQ(expected[i].callerText, got.callerText) << i;
        // Only a digit's lParam can be foretold; for a call with a caller's text it is not
        // compared.
        if (got.message == Digit) {
            EXPECT_EQ(expected[i].lParam, got.lParam) << i;
        }
    }
    // With no caller the parameter is null, not a pointer to an empty text.
    EXPECT_EQ(0, console->received().back().lParam);
}

TEST_F(Panel, HandsetMuteAndCableToggle) {
    click(id::Hook);
    EXPECT_EQ(L"Off hook", headline());
    // The button names what the next click will do, not the present state; the cable's button does
    // the same.
    EXPECT_EQ(L"Replace handset", text(control(id::Hook)));
    EXPECT_EQ(1, QueryPhoneStatus(0));
    click(id::Hook);
    click(id::Mute);
    EXPECT_EQ(L"On hook, muted", headline());
    click(id::Mute);
    click(id::Cable);
    EXPECT_EQ(L"Unplugged; On hook", headline());
    EXPECT_EQ(L"Plug in", text(control(id::Cable)));
    click(id::Cable);
    settle();
    // Each press of mute reports once, on or off alike, and plugging in gives Connected and then
    // the system's own WM_DEVICECHANGE.
    EXPECT_EQ((std::vector<UINT>{OffHook, OnHook, MuteState, MuteState, Disconnected, Connected, WM_DEVICECHANGE}),
              console->messages());
    EXPECT_EQ(L"Unplug", text(control(id::Cable)));
}

TEST_F(Panel, AutoAnswerPicksUpAfterTwoRings) {
    SetAutoAnswer(0, 1);
    ULONGLONG rang = GetTickCount64();
    SimRing("8001");
    // The two messages are the call and the pick-up.
    ASSERT_TRUE(console->waitForCount(2, 5000));
    ULONGLONG answered = GetTickCount64();
    EXPECT_EQ((std::vector<UINT>{Caller, OffHook}), console->messages());
    // At least 280 ms: two intervals of 150 less 20, for the coarse steps of GetTickCount64.
    EXPECT_GE(answered - rang, 2 * 150u - 20);  // two ring intervals
    EXPECT_EQ(L"Off hook", headline());
}

TEST_F(Panel, RingingStopsWhenLiftedOrWhenTheCallerGivesUp) {
    SimRing("1");
    EXPECT_EQ(L"Ringing", headline());
    // Silences the bell without ending the call. The setting stays, so the second call below is
    // silent from its start.
    Bell(0, 0);
    EXPECT_EQ(L"Ringing (silent)", headline());
    SimLiftHandset();
    EXPECT_EQ(L"Off hook", headline());
    SimReplaceHandset();

    SimRing("2");
    EXPECT_EQ(L"Ringing (silent)", headline());
    // The caller gives up after six rings; a busy machine only makes them late.
    EXPECT_TRUE(pumpUntil([&] { return headline() == L"On hook"; }, 6 * 150 + 2000));
    EXPECT_EQ(L"On hook", headline());
    EXPECT_NE(std::wstring::npos, shownState().find(L"rings=0\r\n"));
    // Nothing follows the last Caller: a caller who gives up changes the panel but sends the
    // console no message.
    EXPECT_EQ((std::vector<UINT>{Caller, OffHook, OnHook, Caller}), console->messages());
}

TEST_F(Panel, ConsoleCommandsShow) {
    Hold(0, 1);
    // The line ends on both sides make this match a whole line, not the tail of a longer name.
    EXPECT_NE(std::wstring::npos, shownState().find(L"\r\nhold=1\r\n"));
    EXPECT_EQ(L"On hook, on hold", headline());
    Hold(0, 0);
    SetDialTone(0, 1);
    OffHookCtrl(0);
    EXPECT_EQ(L"Off hook, dial tone", headline());
    // Dialling ends the dial tone, and the headline drops it.
    StartDial(0, "9");
    EXPECT_EQ(L"Off hook", headline());
    SetFlashTime(0, 2);
    StartRecordFile(0, "panel.mp3");
    // Taken before the recording stops, while recording=1 still holds.
    std::wstring state = shownState();
    StopRecordFile(0);
    for (const wchar_t* line : {L"flashTime=300", L"dialled=\"9\"", L"recording=1", L"recordFile=\"panel.mp3\""}) {
        EXPECT_NE(std::wstring::npos, state.find(std::wstring(L"\n") + line + L"\r")) << line;
    }
}

// The serial memory's controls set what the phone keeps of a serial and whether it reads it,
// and show what a test set.
TEST_F(Panel, TheSerialMemoryIsSetFromThePanel) {
    SendMessageW(control(id::SerialKeep), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2"));
    settle();
    ASSERT_EQ(0, SetSerialNo(0, "M01"));
    char buffer[255] = {};
    EXPECT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("M0", buffer);
    click(id::SerialReadFails);
    settle();
    EXPECT_EQ(-1, GetSerialNo(0, buffer));
    click(id::SerialReadFails);
    SendMessageW(control(id::SerialKeep), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    settle();
    ASSERT_EQ(0, SetSerialNo(0, "M01"));
    EXPECT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("M01", buffer);

    SimSetSerialMemory(5, 1);
    settle();
    EXPECT_EQ(L"5", text(control(id::SerialKeep)));
    EXPECT_EQ(BST_CHECKED, SendMessageW(control(id::SerialReadFails), BM_GETCHECK, 0, 0));
    SimResetState();
    settle();
    EXPECT_EQ(L"", text(control(id::SerialKeep)));
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(control(id::SerialReadFails), BM_GETCHECK, 0, 0));
}

TEST_F(Panel, ChineseSerialShowsInTheAnsiCodePage) {
    // The serial's bytes are GBK, and under another code page they would read as other characters.
    if (GetACP() != 936) GTEST_SKIP() << "needs code page 936 (LC_ALL=zh_CN.UTF-8)";
    SetSerialNo(0, "\xD6\xD0\xCE\xC4-7");  // GBK for 中文
    EXPECT_NE(std::wstring::npos, shownState().find(L"serial=\"\u4E2D\u6587-7\""));
}

// Only a change redraws the panel; a look at the phone, or a call that changes nothing, leaves
// it as it was. A serial written behind the simulator's back (as by another process) therefore
// shows with the next change, and not before.
TEST_F(Panel, OnlyChangesRedrawIt) {
    ASSERT_EQ(0, SetSerialNo(0, "SHOWN"));
    ASSERT_NE(std::wstring::npos, shownState().find(L"serial=\"SHOWN\""));
    {
        // The block closes the file, which puts its content on disk before the first call below.
        std::ofstream file(std::filesystem::path(stateFolder + L"\\usbdll-sim.state"), std::ios::binary);
        file << "serial=\"BEHIND\"\n";
    }
    char buffer[255];
    // The order matters at the end: SimClearResults must come after the forced result, or the Hold
    // that closes the test would change nothing either.
    const std::pair<const char*, std::function<void()>> unchanging[] = {
        {"InitDll", [] { InitDll(); }},
        {"QueryPhoneStatus", [] { QueryPhoneStatus(0); }},
        {"GetSerialNo", [&] { GetSerialNo(0, buffer); }},
        {"Flash", [] { Flash(0, 1); }},
        {"ZhuanBo", [] { ZhuanBo(0, 2); }},
        {"SimState", [] { simState(); }},
        {"SimCallLog", [] { callLog(); }},
        {"SimClearLog", [] { SimClearLog(); }},
        {"SimSetDelay", [] { SimSetDelay("Bell", 1); }},
        {"a forced result",
         [] {
             // Hold(0, 1) alone would be a change; with its result forced, the phone's state stays
             // as it was.
             SimSetResult("Hold", 0);
             Hold(0, 1);
         }},
        {"SimClearResults", [] { SimClearResults(); }},
    };
    for (const auto& [name, call] : unchanging) {
        call();
        EXPECT_NE(std::wstring::npos, shownState().find(L"serial=\"SHOWN\"")) << name;
    }
    // A real change draws the state afresh from the file. It also proves that the serial was there
    // to be seen, so the checks in the loop could have failed.
    Hold(0, 1);
    EXPECT_NE(std::wstring::npos, shownState().find(L"serial=\"BEHIND\""));
}
