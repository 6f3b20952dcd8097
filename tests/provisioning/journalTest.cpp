// The station journal as a spreadsheet reads it: every outcome's line, values quoted and guarded
// against formulas, read back by Python's csv module; two consoles appending at once; a folder
// that cannot be written, told once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "database/stationName.h"
#include "provisioning/journalFile.h"
#include "provisioning/stationJournal.h"
#include "serials/serialTexts.h"
#include "serials/writeSerial.h"
#include "tests/support/fakeSerials.h"
#include "tests/support/testFiles.h"

namespace {

using Record = std::vector<std::string>;

std::string unhex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The file's records as the independent reader gives them; ADD_FAILURE when it cannot read them.
std::vector<Record> readJournal(const std::string& path) {
    std::vector<Record> records;
    FILE* out = popen((std::string(JOURNAL_READER) + " '" + path + "'").c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(out), 0) << "the reader refused " << path;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        Record record;
        std::string line = text.substr(start, end - start);
        for (std::size_t from = 0;;) {
            const std::size_t space = line.find(' ', from);
            record.push_back(unhex(line.substr(from, space - from)));
            if (space == std::string::npos) break;
            from = space + 1;
        }
        records.push_back(record);
    }
    return records;
}

std::string todaysFile(const std::string& folder) {
    return journal_file::pathOf(folder, serials::journalFileName(journal_file::now()));
}

TEST(StationJournal, EveryOutcomeHasItsLineAndWord) {
    namespace w = serials::journal_texts;
    using serials::ListFailure;
    struct Case {
        const char* name;
        fakes::ListSetup list;
        void (*phone)(fakes::Phone&);
        const char* word;
        const char* after;
    } cases[] = {
        {"written and read back", {}, [](fakes::Phone&) {}, w::written, "S1"},
        {"read back as part of it", {}, [](fakes::Phone& p) { p.keepBytes = 1; }, w::readBackDiffers, "S"},
        {"not read back", {}, [](fakes::Phone& p) { p.neverReads = true; }, w::readBackFailed, ""},
        {"refused by the phone", {}, [](fakes::Phone& p) { p.accepts = false; }, w::phoneRefused, ""},
        {"refused, the mark stays", {.undoFails = true}, [](fakes::Phone& p) { p.accepts = false; }, w::refusedMarked, ""},
        {"refused, the mark unknown", {.undoUncertain = true}, [](fakes::Phone& p) { p.accepts = false; },
         w::refusedUncertain, ""},
        {"burned", {.status = serials::SerialStatus::Burned}, [](fakes::Phone&) {}, w::burned, ""},
        {"the mark failed", {.markFails = ListFailure::Unusable}, [](fakes::Phone&) {}, w::markFailed, ""},
        {"the mark unknown", {.markFails = ListFailure::Uncertain}, [](fakes::Phone&) {}, w::markUncertain, ""},
        {"the list unusable", {.claimFails = ListFailure::Unusable}, [](fakes::Phone&) {}, w::listUnusable, ""},
        {"the list busy", {.claimFails = ListFailure::Busy}, [](fakes::Phone&) {}, w::listBusy, ""},
        {"another console writing", {.claimFails = ListFailure::InUse}, [](fakes::Phone&) {}, w::inUse, ""},
        {"not in the list", {.status = serials::SerialStatus::Absent}, [](fakes::Phone&) {}, w::notListed, "S1"},
        {"no list", {.noList = true}, [](fakes::Phone&) {}, w::noList, "S1"},
    };
    testfiles::TempFolder folder;
    const std::string journalFolder = folder.file("Brasklet/journal");  // made by the first line
    StationJournal journal(journalFolder);
    for (const Case& c : cases) {
        fakes::List list(c.list);
        fakes::Phone phone;
        phone.held = "OLD";
        c.phone(phone);
        const serials::WriteResult result = serials::writeSerial(list, phone, "S1");
        EXPECT_EQ(journal.record(result, "S1", "/lists/line 1.xls", c.name), "") << c.name;
    }
    // A text that reached neither the list nor the phone has no line.
    fakes::List list;
    fakes::Phone phone;
    EXPECT_EQ(journal.record(serials::writeSerial(list, phone, std::string("S\0", 2)), "S", "", ""), "");

    const std::vector<Record> records = readJournal(todaysFile(journalFolder));
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    EXPECT_EQ(records[0], (Record{"时间", "工位", "列表", "序列号", "结果", "写入前话机序列号", "读回序列号", "说明"}));
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Record& r = records[i + 1];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(r.size(), 8u);
        EXPECT_TRUE(std::regex_match(r[0], time)) << r[0];
        EXPECT_EQ(r[1], serials::stationName());
        EXPECT_EQ(r[2], "/lists/line 1.xls");
        EXPECT_EQ(r[3], "S1");
        EXPECT_EQ(r[4], c.word);
        // The phone is read before a write only: nothing else reached it.
        const bool reachedPhone = c.list.claimFails == std::nullopt && c.list.markFails == std::nullopt &&
                                  c.list.status != serials::SerialStatus::Burned;
        EXPECT_EQ(r[5], reachedPhone ? "OLD" : "");
        EXPECT_EQ(r[6], c.after);
        EXPECT_EQ(r[7], c.name);
    }
}

TEST(StationJournal, ValuesAreQuotedAndNeverBecomeFormulas) {
    struct Case {
        std::string serial, asRead;
    } cases[] = {
        {"a,b", "a,b"},
        {"say \"1\"", "say \"1\""},
        {"two\r\nlines\nand one", "two\r\nlines\nand one"},
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"+1+2", "'+1+2"},
        {"-3", "'-3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTAB", "'\tTAB"},
        {"\rCR", "'\rCR"},
        {"1-2", "1-2"},
        {"序列号，全角", "序列号，全角"},
    };
    testfiles::TempFolder folder;
    StationJournal journal(folder.file("journal"));
    for (const Case& c : cases) {
        fakes::List list;
        fakes::Phone phone;
        const serials::WriteResult result = serials::writeSerial(list, phone, c.serial);
        EXPECT_EQ(journal.record(result, c.serial, "=list", "note, \"quoted\""), "");
    }
    const std::vector<Record> records = readJournal(todaysFile(folder.file("journal")));
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].serial);
        EXPECT_EQ(records[i + 1][2], "'=list");
        EXPECT_EQ(records[i + 1][3], cases[i].asRead);
        EXPECT_EQ(records[i + 1][6], cases[i].asRead);  // read back as written
        EXPECT_EQ(records[i + 1][7], "note, \"quoted\"");
    }
}

// Two consoles of one PC append to the day's file at once: every line whole, none lost.
TEST(StationJournal, TwoConsolesNeverInterleave) {
    testfiles::TempFolder folder;
    const std::string journalFolder = folder.file("journal");
    constexpr int kLines = 300;
    const std::string longNote(3000, 'x');  // past one pipe or page buffer
    std::vector<pid_t> consoles;
    for (const char* serial : {"A", "B"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            StationJournal journal(journalFolder);
            fakes::List list;
            fakes::Phone phone;
            const serials::WriteResult result = serials::writeSerial(list, phone, serial);
            for (int i = 0; i < kLines; ++i) {
                if (!journal.record(result, serial, "", std::to_string(i) + longNote).empty()) _exit(1);
            }
            _exit(0);
        }
        consoles.push_back(pid);
    }
    for (pid_t pid : consoles) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<Record> records = readJournal(todaysFile(journalFolder));
    ASSERT_EQ(records.size(), 1u + 2 * kLines);  // one header: the file was started once
    int next[2] = {0, 0};
    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 8u);
        const int console = records[i][3] == "A" ? 0 : 1;
        EXPECT_EQ(records[i][7], std::to_string(next[console]++) + longNote);
    }
}

// A journal that cannot be written costs no write: the failure is told once a session.
TEST(StationJournal, AFolderThatCannotBeWrittenIsToldOnce) {
    testfiles::TempFolder folder;
    testfiles::writeFile(folder.file("Brasklet"), "a file where the folder should be");
    const std::string journalFolder = folder.file("Brasklet/journal");
    StationJournal journal(journalFolder);
    fakes::List list;
    fakes::Phone phone;
    const serials::WriteResult result = serials::writeSerial(list, phone, "S1");
    const std::string told = journal.record(result, "S1", "", "");
    EXPECT_EQ(told.rfind("记录文件“" + todaysFile(journalFolder) + "”无法写入：创建记录文件夹", 0), 0u) << told;
    EXPECT_EQ(journal.record(result, "S1", "", ""), "");
    EXPECT_EQ(result.outcome, serials::WriteOutcome::Written);
}

}  // namespace
