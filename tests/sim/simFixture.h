// Each test starts from a factory-fresh phone with a state folder of its own, an empty call
// log, no forced results, and a recording window bound to the library.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/usbdll.h"
#include "sim/simApi.h"
#include "tests/sim/recordingWindow.h"

extern "C" {
// Looked up by name by the console, so not declared in usbdll.h.
int32_t __stdcall OffHookCtrl(int32_t zero);
int32_t __stdcall HangUpCtrl(int32_t zero);
}

std::wstring freshFolder(const wchar_t* purpose);
std::string callLog();
std::string simState();
std::string readFile(const std::wstring& path);
// The log's lines without their timestamps.
std::vector<std::string> loggedCalls(const std::string& log);

class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Delivers everything queued to the window, which this thread handles while waiting.
    void settle() { ASSERT_EQ(0, SimWaitIdle(5000)); }

    std::wstring stateFolder;
    std::unique_ptr<RecordingWindow> console;
};
