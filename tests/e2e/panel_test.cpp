// A phone on the desk: the phone panel of the simulated library, inside the console's process,
// driven from this one. What a person does with the phone reaches the console's window, and
// what the operator does in the console shows on the phone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "sim/panelIds.h"
#include "tests/e2e/consoleDriver.h"
#include "tests/e2e/phonePanel.h"
#include "view/controlIds.h"

namespace {

namespace fs = std::filesystem;
namespace panel_id = sim::panel_id;

std::wstring simFolder() { return environment(L"USBDLL_SIM_DIR"); }

// A fresh call log, and a fresh folder for the console to run in: recordings land there.
std::wstring freshStart() {
    // Tests count calls in this log, so lines left by an earlier test must not be there.
    DeleteFileW((simFolder() + L"\\usbdll-sim.log").c_str());
    const fs::path folder = fs::path(simFolder()) / "work";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.wstring();
}

// googletest builds a new fixture for each test, so each one gets its own console process, call
// log and work folder.
class PhoneOnTheDesk : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test's body. The last wait makes sure the console has bound
    // to the phone before a test touches it.
    void SetUp() override {
        ASSERT_TRUE(console.window());
        ASSERT_TRUE(panel.window());
        ASSERT_TRUE(waitText(Button1, L"解除绑定"));
    }

    bool waitText(int id, const std::wstring& text) {
        return console.waitFor([&] { return console.text(id) == text; });
    }
    bool waitStatus(const std::wstring& text) {
        return console.waitFor([&] { return console.statusText(StatusBar1) == text; });
    }
    // Compares the raw value of the state line, so texts the panel shows in quotes must be passed
    // with their quotes.
    bool waitState(const std::wstring& key, const std::wstring& value) {
        return console.waitFor([&] { return panel.state(key) == value; });
    }

    // The order of these members matters: the log and folder are cleared before the console
    // starts, and the panel is looked up by the id of the process just started.
    std::wstring workFolder = freshStart();
    ConsoleProcess console{folderOfThisProgram() + L"\\Brasklet.exe", workFolder};
    PhonePanel panel{console.processId()};
};

TEST_F(PhoneOnTheDesk, ACallFromThePanelShowsInTheConsole) {
    panel.setCaller(L"13800138000");
    panel.click(panel_id::Ring);
    EXPECT_TRUE(waitText(Edit4, L"13800138000"));

    // Pressed keys are added after the caller's number: 13800138000 and then 5, *, # make
    // 138001380005*#.
    for (char key : {'5', '*', '#'}) panel.click(panel_id::keyId(key));
    EXPECT_TRUE(waitText(Edit4, L"138001380005*#"));

    // The same button lifts the handset and puts it down. Lifting keeps the number on show,
    // hanging up clears it.
    panel.click(panel_id::Hook);
    EXPECT_TRUE(waitText(Button2, L"挂机"));
    EXPECT_EQ(console.text(Edit4), L"138001380005*#");

    panel.click(panel_id::Hook);
    EXPECT_TRUE(waitText(Button2, L"摘机"));
    EXPECT_EQ(console.text(Edit4), L"");
}

TEST_F(PhoneOnTheDesk, UnpluggingAndPluggingInShowInTheStatusBarAndBindAgain) {
    EXPECT_TRUE(waitStatus(L"已连接"));

    // One button again for both ways: the first click unplugs the cable, the second plugs it in.
    panel.click(panel_id::Cable);
    EXPECT_TRUE(waitText(Button1, L"窗口绑定"));
    EXPECT_TRUE(waitStatus(L"已断开"));

    panel.click(panel_id::Cable);
    EXPECT_TRUE(waitText(Button1, L"解除绑定"));
    EXPECT_TRUE(waitStatus(L"已连接"));

    // Plugging in tells the system's windows that devices changed: the console binds again.
    char handle[32];
    // Written as the log writes a handle, 0x and lower-case hex, because the fields are compared
    // as text.
    snprintf(handle, sizeof handle, "0x%llx",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(console.window())));
    // The log started empty, so the bind at start and the one after plugging in make 2. It is read
    // again on each poll, as the second line may come late.
    EXPECT_TRUE(console.waitFor([&] {
        int binds = 0;
        for (const auto& line : simLogFile()) binds += line.size() == 3 && line[1] == "BindWindow" && line[2] == handle;
        return binds == 2;
    })) << "BindWindow "
        << handle << " at start and after plugging in";
}

TEST_F(PhoneOnTheDesk, AutomaticAnsweringPicksUpARingFromThePanel) {
    console.click(Button11);
    // The phone must have automatic answering on before it rings, or the ring could come too early
    // to be picked up.
    ASSERT_TRUE(waitState(L"autoAnswer", L"1"));

    panel.setCaller(L"10086");
    panel.click(panel_id::Ring);
    EXPECT_TRUE(waitText(Button2, L"挂机"));
    // The test never clicks Hook, so the handset can only have been lifted by the console.
    EXPECT_EQ(panel.state(L"hook"), L"off-hook");
    EXPECT_EQ(console.text(Edit4), L"10086");
}

TEST_F(PhoneOnTheDesk, SwitchesAndDiallingShowOnThePanel) {
    const struct {
        int button;
        const wchar_t* stateKey;
    } switches[] = {
        {Button16, L"hold"},
        {Button17, L"mute"},
        {Button4, L"localChannel"},
    };
    // Each button is clicked twice, on and off again. Waiting for 1 before the second click keeps
    // the two changes apart.
    for (const auto& [button, key] : switches) {
        SCOPED_TRACE(testing::Message() << "switch " << button);
        console.click(button);
        EXPECT_TRUE(waitState(key, L"1"));
        console.click(button);
        EXPECT_TRUE(waitState(key, L"0"));
    }

    console.setText(Edit6, L"02087654321");
    console.click(Button3);
    EXPECT_TRUE(waitState(L"dialled", L"\"02087654321\""));
}

TEST_F(PhoneOnTheDesk, ARecordingLandsInTheConsolesFolder) {
    console.click(Button14);
    ASSERT_TRUE(waitState(L"recording", L"1"));
    // Taken while the recording runs and kept, quotes included, to find the file after it stops.
    const std::wstring quotedName = panel.state(L"recordFile");
    ASSERT_TRUE(std::regex_match(quotedName, std::wregex(LR"("\d{14}\.mp3")"))) << fs::path(quotedName);
    EXPECT_EQ(panel.state(L"talkChannel"), L"1");

    console.click(Button14);
    EXPECT_TRUE(waitState(L"recording", L"0"));
    EXPECT_TRUE(waitState(L"talkChannel", L"0"));
    // 14 digits and ".mp3" make 18 characters; starting at 1 skips the opening quote, and the
    // length leaves out the closing one.
    const fs::path recording = fs::path(workFolder) / quotedName.substr(1, 18);
    ASSERT_TRUE(fs::exists(recording));
    // A file of just 128 bytes would hold the tag and no sound.
    EXPECT_GT(fs::file_size(recording), 128u) << "MP3 frames before the tag";
}

}  // namespace
