// The serial number lives in the phone: it is kept in the state file and outlives the process.
#include "tests/sim/simFixture.h"

using SerialNumber = SimTest;

namespace {

// Runs simSerialHelper.exe (beside this program) in the same state folder: `set <serial>`,
// or `get <file>` which writes the serial read into the file. Returns its exit code.
DWORD runHelper(const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    // The + 1 keeps the separator. With no separator, npos + 1 wraps to 0 and the folder part is
    // empty.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"simSerialHelper.exe";
    // The quotes keep a path with spaces together as argv[0]; the helper insists on exactly two
    // further arguments, so callers quote file names as well.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify the command line, hence the writable data() instead of c_str().
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        // Differs from the helper's own codes 0, 1 and 2, so a failed start cannot pass for one of
        // its answers.
        return 0xDEAD;
    }
    // A helper still running after 30 seconds gives STILL_ACTIVE (259), which matches no code
    // expected here either.
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0xDEAD;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

}  // namespace

TEST_F(SerialNumber, NoneSetAnswersMinusOneAndLeavesTheBuffer) {
    char buffer[255];
    // The filler makes even a single stray terminator visible in the comparison of all 255 bytes.
    memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(-1, GetSerialNo(0, buffer));
    EXPECT_EQ(std::string(255, 'Z'), std::string(buffer, 255));
}

TEST_F(SerialNumber, BytesAreStoredAsReceived) {
    // The longest serial, 254 characters, fills a 255-byte buffer exactly once its terminator is
    // added; the next test goes one further.
    const std::string serials[] = {"ABC123", "\xD0\xF2\xC1\xD0\xBA\xC5-0001", "", "with \"quote\" and \\",
                                   std::string(254, '7')};
    for (const std::string& serial : serials) {
        ASSERT_EQ(0, SetSerialNo(0, serial.c_str()));
        char buffer[255];
        memset(buffer, 'Z', sizeof buffer);
        ASSERT_EQ(0, GetSerialNo(0, buffer));
        EXPECT_EQ(serial, std::string(buffer));
    }
}

TEST_F(SerialNumber, LongerThanTheBufferIsRefusedAndChangesNothing) {
    ASSERT_EQ(0, SetSerialNo(0, "KEEP"));
    EXPECT_EQ(-1, SetSerialNo(0, std::string(255, '8').c_str()));
    EXPECT_EQ(-1, SetSerialNo(0, nullptr));
    char buffer[255];
    ASSERT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("KEEP", buffer);
}

TEST_F(SerialNumber, SurvivesTheProcess) {
    ASSERT_EQ(0, SetSerialNo(0, "\xD6\xD0-FIRST"));
    std::wstring answer = stateFolder + L"\\answer.txt";
    ASSERT_EQ(0u, runHelper(L"get \"" + answer + L"\""));
    EXPECT_EQ("\xD6\xD0-FIRST", readFile(answer));

    // The other process changes the serial behind this one's back. Reading SECOND here shows that
    // GetSerialNo does not answer from a copy remembered from the first SetSerialNo.
    ASSERT_EQ(0u, runHelper(L"set SECOND"));
    char buffer[255];
    ASSERT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("SECOND", buffer);
    EXPECT_EQ("serial=\"SECOND\"\n", readFile(stateFolder + L"\\usbdll-sim.state"));
}

TEST_F(SerialNumber, AFreshFolderHasNone) {
    std::wstring answer = stateFolder + L"\\answer.txt";
    // Exit code 1 means GetSerialNo refused; 2 would point to bad arguments or an answer file that
    // could not be opened.
    EXPECT_EQ(1u, runHelper(L"get \"" + answer + L"\""));
}

TEST_F(SerialNumber, UnwritableFolderFailsTheWrite) {
    // Changed after SetUp, so the library has to look the folder up again at the call. The
    // stateFolder member stays as it was, and TearDown still removes the right folder.
    SetEnvironmentVariableW(L"USBDLL_SIM_DIR", (stateFolder + L"\\missing\\folder").c_str());
    EXPECT_EQ(-1, SetSerialNo(0, "LOST"));
    char buffer[255];
    // The failed write must not leave the serial readable from memory.
    EXPECT_EQ(-1, GetSerialNo(0, buffer));
}

// A faulty serial memory, for the console's read-back: a serial kept only in part, a read that
// fails. SetSerialNo still answers 0, as a phone that does not know it failed would.
TEST_F(SerialNumber, AFaultyMemoryKeepsPartOfASerialOrFailsItsRead) {
    const struct {
        int32_t keep;
        bool readFails;
        int32_t readResult;
        const char* held;
    } cases[] = {
        {-1, false, 0, "ABCDEF"}, {3, false, 0, "ABC"}, {0, false, 0, ""}, {6, false, 0, "ABCDEF"},
        {99, false, 0, "ABCDEF"}, {-1, true, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.keep) + (c.readFails ? ", read fails" : ""));
        ASSERT_EQ(0, SimSetSerialMemory(c.keep, c.readFails));
        EXPECT_EQ(0, SetSerialNo(0, "ABCDEF"));
        char buffer[255] = "untouched";
        EXPECT_EQ(c.readResult, GetSerialNo(0, buffer));
        EXPECT_STREQ(c.held ? c.held : "untouched", buffer);
    }
    // The factory state keeps the whole serial and reads it.
    SimResetState();
    EXPECT_EQ(0, SetSerialNo(0, "ABCDEF"));
    char buffer[255] = {};
    EXPECT_EQ(0, GetSerialNo(0, buffer));
    EXPECT_STREQ("ABCDEF", buffer);
}
