// The call log: every library call, its arguments written exactly as received.
#include <ctime>
#include <sstream>
#include <thread>

#include "tests/sim/simFixture.h"

using CallLogging = SimTest;

// Makes each call of the table in turn and compares the whole list at the end, so a missing line,
// an extra one or a changed order fails as well as a wrong argument. The expected lines carry no
// time.
TEST_F(CallLogging, EveryCallIsWrittenWithItsArguments) {
    char buffer[255];
    HWND window = console->handle();
    char handle[32];
    // The window's handle differs from run to run, so its expected text is made here, in
    // hexadecimal like the log's.
    snprintf(handle, sizeof handle, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    // In a text argument the quote, the backslash, control characters and bytes from 0x7F up
    // become \x and exactly two digits: the quote before the 8 gives \x228, which is \x22 and then
    // 8. A tab is escaped too, so it can't be taken for a field separator. A null text is NULL
    // without quotes, unlike the empty "", while GetSerialNo logs the word buffer for a null
    // pointer and a real one alike.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { InitDll(); }, "InitDll"},
        {[&] { BindWindow(window); }, std::string("BindWindow\t") + handle},
        {[] { BindWindow(nullptr); }, "BindWindow\t0x0"},
        {[] { UnBindWindow(); }, "UnBindWindow"},
        {[] { OffHookCtrl(0); }, "OffHookCtrl\t0"},
        {[] { HangUpCtrl(0); }, "HangUpCtrl\t0"},
        {[] { StartDial(0, "0571\"8\\9"); }, "StartDial\t0\t\"0571\\x228\\x5C9\""},
        {[] { StartDial(0, "\xB2\xE2\xCA\xD4\t\x7F"); }, "StartDial\t0\t\"\\xB2\\xE2\\xCA\\xD4\\x09\\x7F\""},
        {[] { StartDial(0, ""); }, "StartDial\t0\t\"\""},
        {[] { setLocalRecord(0, 1); }, "setLocalRecord\t0\t1"},
        {[] { setTalkRecord(0, 0); }, "setTalkRecord\t0\t0"},
        {[] { setLeaveRecord(0, 1); }, "setLeaveRecord\t0\t1"},
        {[] { Bell(0, 0); }, "Bell\t0\t0"},
        {[] { SetDialTone(0, 1); }, "SetDialTone\t0\t1"},
        {[] { SetAutoAnswer(0, 1); }, "SetAutoAnswer\t0\t1"},
        {[] { Hold(0, 1); }, "Hold\t0\t1"},
        {[] { Mute(0, 0); }, "Mute\t0\t0"},
        {[] { Flash(0, 3); }, "Flash\t0\t3"},
        {[] { ZhuanBo(0, 4); }, "ZhuanBo\t0\t4"},
        {[] { SetFlashTime(7, -1); }, "SetFlashTime\t7\t-1"},
        {[] { SetOutcode(0, "9"); }, "SetOutcode\t0\t\"9\""},
        {[] { SetOutcode(0, nullptr); }, "SetOutcode\t0\tNULL"},
        {[] { QueryPhoneStatus(0); }, "QueryPhoneStatus\t0"},
        {[] { GetSerialNo(0, nullptr); }, "GetSerialNo\t0\tbuffer"},
        {[&] { GetSerialNo(0, buffer); }, "GetSerialNo\t0\tbuffer"},
        {[] { SetSerialNo(0, "\xD0\xF2\xC1\xD0-01"); }, "SetSerialNo\t0\t\"\\xD0\\xF2\\xC1\\xD0-01\""},
        {[] { StartRecordFile(0, nullptr); }, "StartRecordFile\t0\tNULL"},
        {[] { StopRecordFile(0); }, "StopRecordFile\t0"},
    };
    std::vector<std::string> expected;
    for (const auto& [call, line] : cases) {
        call();
        expected.push_back(line);
    }
    EXPECT_EQ(expected, loggedCalls(callLog()));
}

TEST_F(CallLogging, FileHoldsTheSameLinesWithComparableMillisecondTimes) {
    // std::time counts whole seconds, so the lower bound is rounded down and the upper one is a
    // second later: calls made at 12.7 s must lie between 12000 and 13000.
    int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
    Hold(0, 1);
    Sleep(20);
    Hold(0, 0);
    int64_t after = (static_cast<int64_t>(std::time(nullptr)) + 1) * 1000;

    std::string memory = callLog();
    std::string file = readFile(stateFolder + L"\\usbdll-sim.log");
    // The sizes are unsigned: without this check a shorter file would make the subtraction below
    // wrap round.
    ASSERT_GE(file.size(), memory.size());
    EXPECT_EQ(memory, file.substr(file.size() - memory.size()));  // the file also has the set-up's calls

    std::vector<int64_t> times;
    std::istringstream lines(memory);
    for (std::string line; std::getline(lines, line);) times.push_back(std::stoll(line.substr(0, line.find('\t'))));
    ASSERT_EQ(2u, times.size());
    EXPECT_LE(before, times[0]);
    // The pause was 20 ms; the 5 ms less allow for clocks that tick coarsely.
    EXPECT_LE(times[0] + 15, times[1]);
    EXPECT_GE(after, times[1]);
}

// These stand for what a person does at the phone, and the log holds only what the console calls.
TEST_F(CallLogging, SimulatorControlsAreNotLogged) {
    SimRing("1");
    SimKeyDigit('1');
    SimLiftHandset();
    SimPressMute();
    SimState(nullptr, 0);
    EXPECT_EQ("", callLog());
}

TEST_F(CallLogging, CopyIsTruncatedButTellsTheFullLength) {
    InitDll();
    // Room for four characters and the closing zero. The result is still the length of the whole
    // log, which lets a caller see that its copy was cut.
    char small[5];
    EXPECT_EQ(static_cast<int32_t>(callLog().size()), SimCallLog(small, sizeof small));
    EXPECT_EQ(4u, strlen(small));
    EXPECT_EQ(callLog().substr(0, 4), small);
    SimClearLog();
    EXPECT_EQ(0, SimCallLog(small, sizeof small));
}

// Calls from many threads at once: every one is logged, the file in the same order as memory,
// each thread's calls in the order it made them, and the times never go back. Changes, looks
// and writes of the state file are mixed, as a console's threads and the panel would mix them.
TEST_F(CallLogging, ConcurrentCallsKeepTheirOrderInMemoryAndFile) {
    constexpr int Threads = 4, Calls = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // Each thread passes its own number as the first argument and its counter as the second,
        // so a log line tells who made the call and as which of its calls.
        threads.emplace_back([t] {
            for (int i = 0; i < Calls; ++i) {
                // Of a thread's 150 calls, 15 write a serial, 60 are Hold and 75 are Flash.
                if (i % 10 == 0) {
                    SetSerialNo(t, std::to_string(i).c_str());
                } else if (i % 2 == 0) {
                    Hold(t, i);
                } else {
                    Flash(t, i);
                }
            }
        });
    }
    // Only when all threads have ended do the memory and the file stand still to be compared.
    for (std::thread& thread : threads) thread.join();

    std::string memory = callLog();
    std::string file = readFile(stateFolder + L"\\usbdll-sim.log");
    ASSERT_GE(file.size(), memory.size());
    EXPECT_EQ(memory, file.substr(file.size() - memory.size()));

    // For each thread, the counter its next line must carry.
    std::vector<int> next(Threads, 0);
    int64_t lastTime = 0;
    std::istringstream lines(memory);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::istringstream fields(line);
        std::string time, operation, thread, index;
        std::getline(fields, time, '\t');
        std::getline(fields, operation, '\t');
        std::getline(fields, thread, '\t');
        std::getline(fields, index, '\t');
        // SetSerialNo's counter was logged as a text, "10" with its quotes; they are cut off
        // before it is read as a number.
        if (index.front() == '"') index = index.substr(1, index.size() - 2);
        int t = std::stoi(thread);
        // Must stop the test here, since the thread's number is an index into the array next.
        ASSERT_TRUE(t >= 0 && t < Threads) << line;
        // A call lost or out of place shows at once, as the line after it carries the wrong
        // counter.
        EXPECT_EQ(next[t]++, std::stoi(index)) << line;
        // Equal times are allowed: several calls can fall in one millisecond.
        EXPECT_LE(lastTime, std::stoll(time)) << line;
        lastTime = std::stoll(time);
    }
    // Calls missing from the end of a thread leave no gap in its counters; only the total of 600
    // shows them.
    EXPECT_EQ(static_cast<size_t>(Threads * Calls), count);
    settle();
}

// The log for people: the local date and time, each call with what it answered (a forced
// result too), in the order the calls were made.
TEST_F(CallLogging, TheReadableLogHasLocalTimesAndResults) {
    const std::wstring path = stateFolder + L"\\usbdll-sim-events.log";
    DeleteFileW(path.c_str());
    SYSTEMTIME before{};
    GetLocalTime(&before);
    Hold(0, 1);
    SimSetResult("QueryPhoneStatus", -7);
    QueryPhoneStatus(0);
    SimClearResults();
    Flash(0, 9);
    SetOutcode(0, nullptr);
    std::istringstream lines(readFile(path));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GT(line.size(), 25u) << line;
        char date[16];
        std::snprintf(date, sizeof date, "%04u-%02u-%02u ", before.wYear, before.wMonth, before.wDay);
        if (before.wHour < 23) EXPECT_EQ(line.substr(0, 11), date) << line;  // no midnight in between
        EXPECT_EQ(line[13], ':');
        EXPECT_EQ(line[19], '.');
        EXPECT_EQ(line.substr(23, 2), "  ");
        calls.push_back(line.substr(25));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"Hold(0, 1) = 0", "QueryPhoneStatus(0) = -7", "Flash(0, 9) = -1",
                                               "SetOutcode(0, NULL) = 0"}));
}
