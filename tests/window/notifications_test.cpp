// The phone's reports and the system's device-change report, sent to the real window.
#include <windows.h>
#include <commctrl.h>
#include <dbt.h>

#include "device/usbdll.h"
#include "tests/window/harness.h"

namespace {

// Sends the phone's report messages and WM_DEVICECHANGE to the real form, then compares the number
// field, the toggle buttons, the status text and the simulator's call log with what each report
// should cause. Cases that use send check the result as soon as it returns. Cases that act on the
// simulated phone poll with pumpUntil until the form shows the change. The log matters as much as
// the controls: most reports must leave it empty, while a changed device tree must add a
// BindWindow call.
class NotificationTest : public WindowTest {
protected:
    // Reads part 0 of the status bar. SB_GETTEXTW carries no buffer length, so the text and its
    // terminator must fit in 64 characters.
    std::wstring status() {
        wchar_t text[64]{};
        SendMessageW(form->Item(StatusBar1), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
        return text;
    }
};

const char caller[] = "13800138000";

struct MessageCase {
    const char* name;
    std::wstring edit4Before;
    UINT msg;
    LPARAM lParam;
    std::wstring edit4After;
};

// The digit rows pin down the masking: 0x7FFF0023 has the low word 0x0023, which appends '#',
// while 0x00010000 has the low word 0 and appends nothing.
TEST_F(NotificationTest, NumberFieldFollowsCallerDigitsAndHook) {
    const MessageCase cases[] = {
        {"caller replaces typed text", L"typed", phone_message::Caller, reinterpret_cast<LPARAM>(caller),
         L"13800138000"},
        {"caller lParam 0 empties", L"123", phone_message::Caller, 0, L""},
        {"digit appends", L"138", phone_message::Digit, 0x0035, L"1385"},
        {"digit uses bits 0..15 only", L"138", phone_message::Digit, 0x7FFF0023, L"138#"},
        {"digit of 0 changes nothing", L"138", phone_message::Digit, 0x00010000, L"138"},
        {"digit appends to typed text", L"typed", phone_message::Digit, L'7', L"typed7"},
        {"off hook keeps the number", L"138", phone_message::OffHook, 0, L"138"},
        {"on hook empties", L"138", phone_message::OnHook, 0, L""},
        {"on hook when empty", L"", phone_message::OnHook, 0, L""},
        {"706 does nothing", L"138", WM_USER + 706, 0, L"138"},
        {"708 does nothing", L"138", WM_USER + 708, 0, L"138"},
    };
    // Each row sets Edit4 itself, so the rows don't depend on their order. The wParam 0x1234 is
    // there to show that a nonzero value does not affect the outcome.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->SetText(Edit4, c.edit4Before);
        EXPECT_EQ(send(c.msg, 0x1234, c.lParam), 0);
        EXPECT_EQ(text(Edit4), c.edit4After);
    }
    EXPECT_TRUE(sim::callLines().empty()) << "a report made a library call";
}

TEST_F(NotificationTest, CallerNumberInTheAnsiCodePageAndThenThreeDigits) {
    sim::ring("8613800138000");
    // The number has to arrive before any key is pressed, because a caller report replaces the
    // whole field and would wipe out digits appended earlier.
    ASSERT_TRUE(pumpUntil([&] { return text(Edit4) == L"8613800138000"; }));
    for (int32_t digit : {L'1', L'2', L'3'}) sim::keyDigit(digit);
    EXPECT_TRUE(pumpUntil([&] { return text(Edit4) == L"8613800138000123"; }));
}

TEST_F(NotificationTest, CallerPointerThisProcessCannotReadLeavesTheNumber) {
    form->SetText(Edit4, L"138");
    // The page is committed but has no access rights, so the address is valid while any read of it
    // faults.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_EQ(send(phone_message::Caller, 0, reinterpret_cast<LPARAM>(page)), 0);
    // Windows keeps the lowest addresses unmapped, so 0x10 stands for a small number passed where
    // a pointer belongs.
    EXPECT_EQ(send(phone_message::Caller, 0, 0x10), 0);
    EXPECT_EQ(text(Edit4), L"138");
    // A text that runs to the end of readable memory without a zero is not read past it.
    auto* readable = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    // Protects only the second of the two pages, which puts an unreadable byte directly after the
    // 4096 readable ones.
    VirtualProtect(readable + 4096, 4096, PAGE_NOACCESS, &old);
    std::fill(readable, readable + 4096, '7');
    // Only three '7's remain before the protected page. The field must stay 138, so not even the
    // readable part "777" may be shown.
    EXPECT_EQ(send(phone_message::Caller, 0, reinterpret_cast<LPARAM>(readable + 4096 - 3)), 0);
    EXPECT_EQ(text(Edit4), L"138");
    // A text without a zero in its first 255 bytes is taken up to that bound.
    EXPECT_EQ(send(phone_message::Caller, 0, reinterpret_cast<LPARAM>(readable)), 0);
    EXPECT_EQ(text(Edit4), std::wstring(255, L'7'));
    VirtualFree(page, 0, MEM_RELEASE);
    VirtualFree(readable, 0, MEM_RELEASE);
}

// The rows share one form and run in order. MuteState 2 expects ToggleOn only because the row
// before it switched the button on, so moving rows changes what they prove.
TEST_F(NotificationTest, ToggleButtonsAndStatusFollowTheReports) {
    struct Case {
        UINT msg;
        LPARAM lParam;
        ControlId button;
        int tag;
        const wchar_t* caption;
    } cases[] = {
        {phone_message::Disconnected, 0, Button1, TForm1::ToggleOff, L"窗口绑定"},
        {phone_message::Connected, 0, Button1, TForm1::ToggleOn, L"解除绑定"},
        {phone_message::OffHook, 0, Button2, TForm1::ToggleOn, L"挂机"},
        {phone_message::OnHook, 0, Button2, TForm1::ToggleOff, L"摘机"},
        {phone_message::MuteState, 1, Button17, TForm1::ToggleOn, L"关闭闭音"},
        {phone_message::MuteState, 2, Button17, TForm1::ToggleOn, L"关闭闭音"},  // not 0 or 1: nothing
        {phone_message::MuteState, 0, Button17, TForm1::ToggleOff, L"开启闭音"},
        {phone_message::MuteState, 0x0101, Button17, TForm1::ToggleOn, L"关闭闭音"},   // low byte 1
        {phone_message::MuteState, 0x0100, Button17, TForm1::ToggleOff, L"开启闭音"},  // low byte 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(send(c.msg, 0, c.lParam), 0);
        EXPECT_EQ(tag(c.button), c.tag);
        EXPECT_EQ(text(c.button), c.caption);
    }
    // Disconnected goes first so that the following Connected has to change the status text.
    send(phone_message::Disconnected);
    EXPECT_EQ(status(), L"已断开");
    send(phone_message::Connected);
    EXPECT_EQ(status(), L"已连接");
    EXPECT_TRUE(sim::callLines().empty());
}

TEST_F(NotificationTest, OnlyDevNodesChangedBindsAgainEvenAfterUnbinding) {
    // Starts from the unbound state. Clearing the log afterwards drops the calls made by this
    // click, so the later comparisons see only what the device messages cause.
    click(Button1);  // unbind
    sim::clearLog();
    EXPECT_EQ(send(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0), 0);
    EXPECT_TRUE(sim::callLines().empty());
    EXPECT_EQ(send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0), 0);
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(form->Handle())));
    // Comparing the whole log proves that there was exactly one call and that it carried this
    // form's handle.
    EXPECT_EQ(sim::callLines(), std::vector<std::string>{std::string("BindWindow ") + handle});
}

TEST_F(NotificationTest, UnpluggingAndPluggingTheSimulatedPhone) {
    sim::unplug();
    ASSERT_TRUE(pumpUntil([&] { return status() == L"已断开"; }));
    EXPECT_EQ(text(Button1), L"窗口绑定");
    sim::plug();
    ASSERT_TRUE(pumpUntil([&] { return status() == L"已连接"; }));
    // Plugging in also makes the system report changed devices, which binds the window again.
    EXPECT_TRUE(pumpUntil([&] {
        // A BindWindow line with a null handle does not count; only a call that passes a window
        // ends the wait.
        for (const auto& line : sim::callLines())
            if (line.rfind("BindWindow 0x", 0) == 0 && line != "BindWindow 0x0") return true;
        return false;
    }));
    EXPECT_EQ(text(Button1), L"解除绑定");
}

}  // namespace
