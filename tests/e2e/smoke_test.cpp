// The real Brasklet.exe with the simulated library: it starts, the phone reports connected,
// and closing it unbinds. Without the library it does not start. A console killed mid-run
// leaves its event log behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/e2e/consoleDriver.h"
#include "trace/logFiles.h"
#include "trace/runLog.h"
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

TEST(ConsoleSmoke, AKilledConsoleLeavesItsEventLogAndOldLogsGoAtStart) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    const fs::path folder = trace::logFolder();
    fs::create_directories(folder);
    // A log of a run three weeks ago, and a file of someone else's.
    const fs::path old = folder / "20200101-000000.log", notes = folder / "notes.txt";
    std::ofstream(old) << "old\n";
    std::ofstream(notes) << "notes\n";
    fs::last_write_time(old, fs::file_time_type::clock::now() - 21 * 24h);
    fs::last_write_time(notes, fs::file_time_type::clock::now() - 21 * 24h);
    std::set<fs::path> before;
    for (const auto& entry : fs::directory_iterator(folder)) before.insert(entry.path());

    ConsoleProcess brasklet(console(), folderOfThisProgram());
    ASSERT_TRUE(brasklet.window());
    EXPECT_TRUE(brasklet.waitFor([&] { return brasklet.text(Button1) == L"解除绑定"; }));
    fs::path runLog;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!before.count(entry.path())) runLog = entry.path();
    ASSERT_FALSE(runLog.empty()) << "no new log in " << folder;
    const auto contents = [&] {
        std::ifstream in(runLog, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    brasklet.click(Button9);
    EXPECT_TRUE(brasklet.waitFor([&] { return contents().find("→ Flash(0, 0 (100ms)) = 0\n") != std::string::npos; }));
    // Killed, as a crash would end it: every line so far is in the file.
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, brasklet.processId());
    ASSERT_TRUE(process);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
    const std::string log = contents();
    std::size_t at = 0;
    for (const char* expected : {"→ InitDll() = 0", "→ Sleep(200)", "→ BindWindow(0x", "← WM_PHONE_CONNECTED",
                                 "→ Flash(0, 0 (100ms)) = 0"}) {
        at = log.find(expected, at);
        ASSERT_NE(at, std::string::npos) << expected << " missing, in order, from:\n" << log;
    }
    EXPECT_TRUE(trace::isRunLogName(runLog.filename().string())) << runLog;
    EXPECT_FALSE(fs::exists(old)) << "a log older than 14 days stayed";
    EXPECT_TRUE(fs::exists(notes)) << "a file that is no log was removed";
    fs::remove(notes);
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
