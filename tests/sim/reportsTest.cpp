// What the bound window hears, and when: from the driver thread, in order, never inside the
// library call that caused it.
#include "tests/sim/simFixture.h"

using Reports = SimTest;

// A second window takes over the binding made in SetUp, so the Connected report must go to it and
// the fixture's window must stay empty.
TEST_F(Reports, BindingReportsConnectedOnlyWhenTheWindowHandlesMessages) {
    RecordingWindow other;
    ASSERT_EQ(0, BindWindow(other.handle()));
    Sleep(300);  // not handling messages: the report waits in the driver thread
    EXPECT_TRUE(other.received().empty());
    settle();
    EXPECT_EQ(std::vector<UINT>{Connected}, other.messages());
    EXPECT_TRUE(console->received().empty());
}

// Each call causes exactly one report. Sleep handles no messages, so the list must still be empty
// after 200 ms, and only settle lets the report in. Clearing the list afterwards keeps the next
// count at 1.
TEST_F(Reports, NoReportArrivesInsideTheCall) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"OffHookCtrl", [] { OffHookCtrl(0); }},
        {"HangUpCtrl", [] { HangUpCtrl(0); }},
        {"Mute", [] { Mute(0, 1); }},
        {"SimRing", [] { SimRing("123"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        call();
        Sleep(200);
        EXPECT_TRUE(console->received().empty());
        settle();
        EXPECT_EQ(1u, console->received().size());
        console->clear();
    }
}

// The steps share one phone, so their order matters: "OffHookCtrl again" runs with the handset
// already lifted and must still report OffHook.
TEST_F(Reports, HookReportsFollowCommandsAndHandset) {
    const std::tuple<const char*, std::function<int32_t()>, UINT, int32_t> steps[] = {
        {"OffHookCtrl", [] { return OffHookCtrl(0); }, OffHook, 1},
        {"HangUpCtrl", [] { return HangUpCtrl(0); }, OnHook, 0},
        {"SimLiftHandset", [] { return SimLiftHandset(); }, OffHook, 1},
        {"OffHookCtrl again", [] { return OffHookCtrl(0); }, OffHook, 1},
        {"SimReplaceHandset", [] { return SimReplaceHandset(); }, OnHook, 0},
    };
    for (const auto& [name, step, report, status] : steps) {
        SCOPED_TRACE(name);
        EXPECT_EQ(0, step());
        // Checked before settle: the status has already changed when the call returns, while its
        // report is still waiting.
        EXPECT_EQ(status, QueryPhoneStatus(0));
        settle();
        EXPECT_EQ(std::vector<UINT>{report}, console->messages());
        console->clear();
    }
}

TEST_F(Reports, MuteReportsCarryTheState) {
    Mute(0, 1);
    Mute(0, 0);
    // The button toggles. Mute(0, 0) left the state at 0, so the two presses report 1 and then 0.
    SimPressMute();
    SimPressMute();
    settle();
    std::vector<Received> expected;
    for (LPARAM state : {1, 0, 1, 0}) expected.push_back({MuteState, 0, state, std::nullopt});
    EXPECT_EQ(expected, console->received());
}

TEST_F(Reports, RingDeliversTheCallerTextWhileItIsHandled) {
    SimRing("13800138000");
    SimRing("\xD6\xD0\xCE\xC4 \"010\"");  // GBK bytes pass unchanged
    // A ring without a caller is still reported, with lParam 0 and therefore no copied text.
    SimRing(nullptr);
    settle();
    ASSERT_EQ(3u, console->received().size());
    EXPECT_EQ("13800138000", console->received()[0].callerText);
    EXPECT_EQ("\xD6\xD0\xCE\xC4 \"010\"", console->received()[1].callerText);
    EXPECT_EQ(0, console->received()[2].lParam);
    EXPECT_EQ(std::nullopt, console->received()[2].callerText);
}

TEST_F(Reports, DigitsPassAllThirtyTwoBits) {
    for (int32_t code : {0x35, 0x2A, 0x12340023, static_cast<int32_t>(0x80000031), 0}) SimKeyDigit(code);
    settle();
    std::vector<uint32_t> received;
    for (const Received& r : console->received()) {
        EXPECT_EQ(Digit, r.message);
        // 0x80000031 is negative as an int32_t and may be sign-extended in a 64-bit LPARAM.
        // Cutting back to 32 bits gives the same number in 32-bit and 64-bit builds.
        received.push_back(static_cast<uint32_t>(r.lParam));
    }
    EXPECT_EQ((std::vector<uint32_t>{0x35, 0x2A, 0x12340023, 0x80000031, 0}), received);
}

TEST_F(Reports, UnbindingStopsReportsAndBindingZeroResumesTheLastWindow) {
    ASSERT_EQ(0, UnBindWindow());
    OffHookCtrl(0);
    SimRing("1");
    SimKeyDigit('2');
    Mute(0, 1);
    settle();
    EXPECT_TRUE(console->received().empty());

    // A null handle binds the last window again. What happened while unbound is dropped, not
    // queued: only the new Connected and the OnHook that follows may appear.
    ASSERT_EQ(0, BindWindow(nullptr));
    HangUpCtrl(0);
    settle();
    EXPECT_EQ((std::vector<UINT>{Connected, OnHook}), console->messages());
}

TEST_F(Reports, UnplugAndPlugReportWithADeviceChange) {
    ASSERT_EQ(0, SimUnplug());
    EXPECT_EQ(-1, OffHookCtrl(0));  // the phone cannot be reached
    SimLiftHandset();               // the phone itself still works, unheard
    settle();
    // Neither the refused OffHookCtrl nor the lifted handset adds a report, and unplugging brings
    // no WM_DEVICECHANGE.
    EXPECT_EQ(std::vector<UINT>{Disconnected}, console->messages());
    console->clear();

    ASSERT_EQ(0, SimPlug());
    settle();
    std::vector<Received> expected{{Connected, 0, 0, std::nullopt}, {WM_DEVICECHANGE, 7, 0, std::nullopt}};
    EXPECT_EQ(expected, console->received());
}

// Unbinding silences Disconnected and Connected, but not the WM_DEVICECHANGE sent on plugging in.
// The single expected entry shows both.
TEST_F(Reports, DeviceChangeReachesTheLastWindowEvenWhenUnbound) {
    UnBindWindow();
    SimUnplug();
    SimPlug();
    settle();
    std::vector<Received> expected{{WM_DEVICECHANGE, 7, 0, std::nullopt}};
    EXPECT_EQ(expected, console->received());
}

TEST_F(Reports, BindingWhileUnpluggedReportsNothingUntilPlugged) {
    SimUnplug();
    settle();
    // Removes the Disconnected report, so that anything found later must come from the binding.
    console->clear();
    // Binding succeeds without a phone; only the Connected report is held back.
    EXPECT_EQ(0, BindWindow(console->handle()));
    settle();
    EXPECT_TRUE(console->received().empty());
}

// Mixes events from the phone side (ring, key) with library commands: both kinds must arrive in
// one common order, that of the calls.
TEST_F(Reports, ReportsArriveInOrder) {
    SimRing("555");
    SimKeyDigit('1');
    OffHookCtrl(0);
    Mute(0, 1);
    HangUpCtrl(0);
    settle();
    EXPECT_EQ((std::vector<UINT>{Caller, Digit, OffHook, MuteState, OnHook}), console->messages());
}
