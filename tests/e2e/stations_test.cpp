// Many stations on one database table until it runs out, as a production line runs: two real
// consoles, each with its own phone, and serialbook processes taking serials beside them. Every
// serial must end in exactly one phone or one serialbook take, none twice, and all be marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "common/textConversion.h"
#include "tests/database/hostRequests.h"
#include "tests/database/testDatabase.h"
#include "tests/e2e/consoleDriver.h"
#include "tests/e2e/productionLine.h"
#include "view/controlIds.h"

namespace fs = std::filesystem;

namespace {

struct ProcessRun {
    DWORD code = 0;
    std::string out;
};

// Runs a program to its end, its standard output captured.
ProcessRun runProgram(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;
    ProcessRun run;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        run.code = 99;
        return run;
    }
    CloseHandle(writeEnd);
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.out.append(buffer, got);
    WaitForSingleObject(info.hProcess, INFINITE);
    GetExitCodeProcess(info.hProcess, &run.code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(readEnd);
    return run;
}

TEST(Stations, TwoConsolesAndSerialbooksOnOneTableNeverTakeASerialTwice) {
    const fs::path results = fs::path(environment(L"BRASKLET_RESULTS")).make_preferred();
    fs::remove_all(results);
    fs::create_directories(results);

    constexpr int kSerials = 40;
    testdb::Admin admin;
    const std::string table = testdb::freshSchema(admin, "stations") + ".sheet1";
    admin.run("CREATE TABLE " + table +
              " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer, \"烧录时间\" timestamp, \"工位\" text)");
    admin.run("INSERT INTO " + table +
              " (\"序列号\", \"标志\") SELECT 'L' || lpad(i::text, 2, '0'), 0 FROM generate_series(1, " +
              std::to_string(kSerials) + ") i");
    const fs::path dsn = results / "line.dsn";
    std::ofstream(dsn, std::ios::binary) << testdb::dsnText(table);

    ProductionLine line(results, 2);
    ASSERT_TRUE(line.pick(dsn.wstring(), L"L01"));

    // Two serialbook stations take serials until there are none, at about an operator's pace
    // (a serialbook run is far quicker than a click and its box), so that the consoles race
    // them and each other.
    const std::wstring serialbook = environment(L"SERIALBOOK_EXE");
    std::vector<std::string> taken[2];
    std::atomic<int> toolFailures = 0;
    std::vector<std::thread> tools;
    for (auto& mine : taken)
        tools.emplace_back([&, out = &mine] {
            for (;;) {
                const ProcessRun r = runProgram(L"\"" + serialbook + L"\" take \"" + dsn.wstring() + L"\"");
                if (r.code == 1) return;
                if (r.code != 0) {
                    ++toolFailures;  // the serial another station held: try again
                    if (toolFailures > 200) return;
                    continue;
                }
                out->push_back(r.out.substr(0, r.out.find('\n')));
                Sleep(1500);
            }
        });

    const bool ranOut = line.runOut(std::chrono::seconds(180));
    for (auto& t : tools) t.join();
    ASSERT_TRUE(ranOut) << "the consoles did not run out of serials in time";

    std::map<std::string, int> times = line.writes();
    std::size_t byTools = 0;
    for (const auto& mine : taken) {
        byTools += mine.size();
        for (const auto& serial : mine) ++times[serial];
    }
    for (const auto& [serial, n] : times) EXPECT_EQ(n, 1) << serial << " taken more than once";
    EXPECT_EQ(times.size(), static_cast<std::size_t>(kSerials));
    EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table + " WHERE \"标志\" = 1"),
              std::vector<std::string>{std::to_string(kSerials)});

    line.expectOnlyKnownBoxes();
    const int successes = line.successes();
    EXPECT_EQ(static_cast<std::size_t>(successes) + byTools, static_cast<std::size_t>(kSerials));
    std::cout << "consoles wrote " << successes << ", serialbook took " << byTools << ", serialbook retries "
              << toolFailures << "\n";
}

// The first console's phone takes seconds over L01, and meanwhile the server stops and comes
// back. L01 was marked before the phone took it: the second console is never given it.
TEST(Stations, AServerStoppedWhileAPhoneTakesASerialNeverGivesItToAnotherPhone) {
    const fs::path results = fs::path(environment(L"BRASKLET_RESULTS")).make_preferred();
    const fs::path folder = results / "stopped";
    fs::remove_all(folder);
    fs::create_directories(folder);

    constexpr int kSerials = 6;
    testdb::Admin admin;
    const std::string table = testdb::freshSchema(admin, "stopped") + ".sheet1";
    admin.run("CREATE TABLE " + table + " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer)");
    admin.run("INSERT INTO " + table + " (\"序列号\", \"标志\") SELECT 'L' || lpad(i::text, 2, '0'), 0 FROM " +
              "generate_series(1, " + std::to_string(kSerials) + ") i");
    const fs::path dsn = folder / "line.dsn";
    std::ofstream(dsn, std::ios::binary) << testdb::dsnText(table);

    ProductionLine line(folder, 2, ProductionLine::slowFirstPhone(3000));
    ASSERT_TRUE(line.pick(dsn.wstring(), L"L01"));
    line.console(0).click(Button7);
    ASSERT_TRUE(line.console(0).waitFor([&] { return !line.writesOf(0).empty(); }));
    testdb::stopServer(results);
    line.console(1).click(Button7);  // L01 too, with no server to ask
    const auto second = line.console(1).answerMessageBox();
    const auto first = line.console(0).answerMessageBox();
    const auto next = line.console(0).answerMessageBox();  // the next serial, with no server
    testdb::resumeServer(results);
    ASSERT_TRUE(second && first && next);
    EXPECT_EQ(first->text, L"设置成功。");
    EXPECT_EQ(line.writesOf(0), std::vector<std::string>{"L01"});
    EXPECT_TRUE(line.writesOf(1).empty());

    // The second console, on again: L01 is burned, so it takes the next one.
    line.clickThrough(1, {L"该序列号已烧录，系统自动为你获取一个新的序列号。", L"设置成功。"});
    EXPECT_EQ(line.writesOf(0), std::vector<std::string>{"L01"});
    EXPECT_EQ(line.writesOf(1), std::vector<std::string>{"L02"});
    testdb::Admin after;  // the server came back: a connection of its own
    EXPECT_EQ(after.column("SELECT \"序列号\" FROM " + table + " WHERE \"标志\" = 1 ORDER BY id"),
              (std::vector<std::string>{"L01", "L02"}));
}

}  // namespace
