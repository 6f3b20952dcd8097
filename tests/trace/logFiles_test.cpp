// The run's log file: its name, every line flushed as it is added (a killed console leaves
// it), the lines kept in memory, and the rotation at start (older than 14 days, or past the
// size limit in all, oldest first), on real files in a folder of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "trace/eventLog.h"
#include "trace/logFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("brasklet-logs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file of `bytes` bytes, last written `age` ago.
    fs::path file(const std::string& name, std::size_t bytes, std::chrono::hours age) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST_F(LogFolder, RunLogNames) {
    struct {
        const char* name;
        bool runLog;
    } cases[] = {
        {"20261215-093005.log", true},  {"20261215-093005-2.log", true}, {"20261215-093005-12.log", true},
        {"20261215-093005-.log", false}, {"20261215-093005.txt", false}, {"2026121-093005.log", false},
        {"20261215_093005.log", false},  {"notes.log", false},            {"20261215-093005.log.bak", false},
    };
    for (const auto& c : cases) EXPECT_EQ(trace::isRunLogName(c.name), c.runLog) << c.name;
}

TEST_F(LogFolder, LogsOlderThanTheAgeGoAndNothingElseIsTouched) {
    const auto old = file("20261101-080000.log", 10, 15 * 24h);
    const auto recent = file("20261201-080000.log", 10, 13 * 24h);
    const auto foreign = file("notes.txt", 10, 400 * 24h);
    const auto foreignLog = file("other.log", 10, 400 * 24h);
    trace::removeOldLogs(folder);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(foreignLog));
}

TEST_F(LogFolder, PastTheSizeTheOldestGoFirst) {
    const auto oldest = file("20261201-080000.log", 400, 3 * 24h);
    const auto older = file("20261202-080000.log", 400, 2 * 24h);
    const auto newer = file("20261203-080000.log", 400, 1 * 24h);
    const auto newest = file("20261204-080000.log", 400, 1h);
    const trace::Retention retention{14 * 24h, 1000};
    trace::removeOldLogs(folder, retention);
    EXPECT_FALSE(fs::exists(oldest));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(newest));
    // Within the limit nothing goes.
    trace::removeOldLogs(folder, retention);
    EXPECT_TRUE(fs::exists(newer));
    // One log past the limit on its own goes too: the folder stays within it.
    const auto huge = file("20261205-080000.log", 2000, 0h);
    trace::removeOldLogs(folder, retention);
    EXPECT_FALSE(fs::exists(huge));
    EXPECT_FALSE(fs::exists(newer)) << "older than a log that did not fit";
}

TEST_F(LogFolder, TheDefaultsAreFourteenDaysAndOneHundredMegabytes) {
    const trace::Retention defaults;
    EXPECT_EQ(defaults.maxAge, 14 * 24h);
    EXPECT_EQ(defaults.maxTotalBytes, 100u * 1024 * 1024);
}

TEST_F(LogFolder, ARunsLogIsNamedAfterItsStartAndNeverTakesAnothersName) {
    const auto start = trace::Clock::now();
    const auto first = trace::newRunLogPath(folder / "logs", start);
    EXPECT_EQ(first.filename().string(), trace::fileStamp(start) + ".log");
    EXPECT_TRUE(trace::isRunLogName(first.filename().string()));
    std::ofstream(first) << "";
    const auto second = trace::newRunLogPath(folder / "logs", start);
    EXPECT_EQ(second.filename().string(), trace::fileStamp(start) + "-2.log");
}

TEST_F(LogFolder, EveryLineIsInTheFileAsSoonAsItIsAdded) {
    const auto path = folder / "20261215-093005.log";
    trace::EventLog log(path);
    std::vector<std::string> seen;
    auto subscription = log.watch([&](const std::string& line) { seen.push_back(line); });
    const auto at = trace::Clock::now();
    log.add("→ InitDll() = 0", at);
    // Read while the log is still open, as after a crash.
    const std::string first = trace::timeOfDay(at) + " → InitDll() = 0\n";
    EXPECT_EQ(read(path), first);
    log.add("← WM_PHONE_OFFHOOK", at);
    EXPECT_EQ(read(path), first + trace::timeOfDay(at) + " ← WM_PHONE_OFFHOOK\n");
    EXPECT_EQ(seen.size(), 2u);
    subscription.end();
    log.add("unwatched", at);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(log.lines().size(), 3u);
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_NE(read(path).find("unwatched"), std::string::npos) << "清除 forgets the window's lines, not the file's";
}

TEST_F(LogFolder, MemoryKeepsTheLastLines) {
    trace::EventLog log;
    for (std::size_t i = 0; i < trace::EventLog::MaxLines + 5; ++i) log.add(std::to_string(i));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), trace::EventLog::MaxLines);
    EXPECT_EQ(lines.front().substr(13), "5");
    EXPECT_EQ(lines.back().substr(13), std::to_string(trace::EventLog::MaxLines + 4));
}

TEST_F(LogFolder, TimesAreLocalToTheMillisecond) {
    const auto at = trace::Clock::now();
    const std::string shown = trace::timeOfDay(at);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[2], ':');
    EXPECT_EQ(shown[8], '.');
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    EXPECT_EQ(std::stoi(shown.substr(9)), ms);
    const std::time_t seconds = trace::Clock::to_time_t(at);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M:%S", std::localtime(&seconds));
    EXPECT_EQ(shown.substr(0, 8), expected);
}

}  // namespace
