// The real Brasklet.exe with the simulated library: it starts, the phone reports connected,
// and closing it unbinds. Without the library it does not start.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/consoleDriver.h"
#include "view/controlIds.h"

namespace {

// Both tests use this path, the first to run the program where it stands, the second to copy it
// alone into another folder.
std::wstring console() { return folderOfThisProgram() + L"\\Brasklet.exe"; }

TEST(ConsoleSmoke, StartsConnectsAndUnbindsOnClose) {
    // A log left from an earlier run would put its own calls at front(), and the checks below
    // count from the first line.
    DeleteFileW((environment(L"USBDLL_SIM_DIR") + L"\\usbdll-sim.log").c_str());
    ConsoleProcess brasklet(console(), folderOfThisProgram());
    ASSERT_TRUE(brasklet.window());
    wchar_t caption[64]{};
    GetWindowTextW(brasklet.window(), caption, 64);
    EXPECT_STREQ(caption, L"Pelzan Brasklet");
    // The report comes some time after the window, so the caption is polled; closing sooner could
    // come before the connection.
    EXPECT_TRUE(brasklet.waitFor([&] { return brasklet.text(Button1) == L"解除绑定"; }));
    brasklet.close();
    EXPECT_EQ(brasklet.waitExit(), 0u);

    // Read only after the exit, so that the last call is in. Field 0 of a line is the time, field
    // 1 the call.
    const auto log = simLogFile();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front()[1], "InitDll");
    EXPECT_EQ(log[1][1], "BindWindow");
    EXPECT_EQ(log.back()[1], "UnBindWindow");
}

TEST(ConsoleSmoke, DoesNotStartWithoutTheLibrary) {
    namespace fs = std::filesystem;
    // The folder outlives the run, so both creating it and copying into it must put up with what
    // is there already.
    const fs::path lonely = fs::temp_directory_path() / "brasklet-without-library";
    fs::create_directories(lonely);
    fs::copy_file(console(), lonely / "Brasklet.exe", fs::copy_options::overwrite_existing);
    ConsoleProcess brasklet((lonely / "Brasklet.exe").wstring(), lonely.wstring());
    const auto code = brasklet.waitExit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0u);
    EXPECT_FALSE(brasklet.window(500));
}

}  // namespace
