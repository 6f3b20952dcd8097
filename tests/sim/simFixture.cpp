/*
 * Gives each test its own state folder, passed to the library through the environment, and a bound
 * window, then removes both afterwards. The helpers fetch the library's log and state as strings
 * and read whole files as bytes.
 */
#include "tests/sim/simFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::wstring freshFolder(const wchar_t* purpose) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    std::wstring folder = std::wstring(temp) + L"usbdll-sim-" + purpose + L"-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

static std::string copied(int32_t(__stdcall* source)(char*, int32_t)) {
    // The first call only asks for the length, without the terminator; the second needs length + 1
    // bytes.
    int32_t length = source(nullptr, 0);
    std::string text(length + 1, '\0');
    EXPECT_EQ(length, source(text.data(), length + 1));
    text.resize(length);
    return text;
}

std::string callLog() { return copied(SimCallLog); }
std::string simState() { return copied(SimState); }

std::string readFile(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> loggedCalls(const std::string& log) {
    std::vector<std::string> calls;
    std::istringstream lines(log);
    // A line without a tab is kept whole, since npos + 1 is 0.
    for (std::string line; std::getline(lines, line);) calls.push_back(line.substr(line.find('\t') + 1));
    return calls;
}

void SimTest::SetUp() {
    stateFolder = freshFolder(L"test");
    SetEnvironmentVariableW(L"USBDLL_SIM_DIR", stateFolder.c_str());
    SetEnvironmentVariableW(L"USBDLL_SIM_RING_MS", L"150");
    SimResetState();
    SimClearResults();
    console = std::make_unique<RecordingWindow>();
    ASSERT_EQ(0, BindWindow(console->handle()));
    // Lets the Connected report from binding arrive before the log and list are cleared; otherwise
    // it would turn up in the test.
    settle();
    SimClearLog();
    console->clear();
}

void SimTest::TearDown() {
    UnBindWindow();
    // Drains the driver's queue while the window still exists.
    SimWaitIdle(5000);
    console.reset();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(stateFolder), ignored);
}
