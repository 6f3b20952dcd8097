// Creating, binding, unbinding and closing the window.
#include "device/usbdll.h"
#include "tests/window/harness.h"

namespace {

// Written as the log writes a handle: lower-case hex without leading zeros, so a null handle is
// 0x0.
std::string handleText(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return text;
}

using LifecycleTest = WindowTest;

TEST_F(LifecycleTest, CreatingTheWindowInitialisesThenBindsItAfterAPause) {
    sim::reset();
    ScriptedDialogs moreDialogs;
    TForm1 second(moreDialogs, [] { return LocalTime{}; }, testRunLog());
    HWND window = second.Create(GetModuleHandleW(nullptr), SW_SHOWNOACTIVATE);
    const auto calls = sim::calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].line(), "InitDll");
    EXPECT_EQ(calls[1].line(), "BindWindow " + handleText(window));
    EXPECT_TRUE(pausedFor(calls[0].ms, calls[1].ms, 200));
    // The bind button stays off until the phone reports connected.
    EXPECT_EQ(second.Text(Button1), L"窗口绑定");
    EXPECT_TRUE(pumpUntil([&] { return second.Tag(Button1) == TForm1::ToggleOn; }));
    EXPECT_EQ(second.Text(Button1), L"解除绑定");
    DestroyWindow(window);
}

TEST_F(LifecycleTest, BindButtonUnbindsAndBindsAgainWithAZeroHandle) {
    // Connected already turned it on: a click unbinds.
    click(Button1);
    EXPECT_EQ(text(Button1), L"窗口绑定");
    EXPECT_EQ(tag(Button1), TForm1::ToggleOff);
    // The log is not cleared between the clicks, so the final check sees both calls in order.
    click(Button1);
    EXPECT_EQ(tag(Button1), TForm1::ToggleOn);
    EXPECT_EQ(text(Button1), L"解除绑定");
    EXPECT_EQ(sim::callLines(), (std::vector<std::string>{"UnBindWindow", "BindWindow 0x0"}));
}

TEST_F(LifecycleTest, ClosingUnbindsWhateverTheBindButtonShows) {
    click(Button1);  // the operator unbinds first
    // Removes the UnBindWindow of the click, so the one found below belongs to the close.
    sim::clearLog();
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(form->Handle()));
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{"UnBindWindow"});
}

TEST_F(LifecycleTest, ACancelledShutDownLeavesTheWindowRunningUnbound) {
    EXPECT_TRUE(send(WM_QUERYENDSESSION, 0, 0));
    // FALSE says that the session is not ending after all, so the window must survive.
    send(WM_ENDSESSION, FALSE, 0);
    settle();
    EXPECT_TRUE(IsWindow(form->Handle()));
    // The caption still offers to unbind, although the library is already unbound.
    EXPECT_EQ(text(Button1), L"解除绑定");
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{"UnBindWindow"});
    // Unbound: the phone's reports no longer arrive.
    sim::liftHandset();
    settle();
    EXPECT_EQ(text(Button2), L"摘机");
}

}  // namespace
