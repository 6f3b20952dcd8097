// Writing a serial from a workbook into a phone, every outcome, on real workbook files: the
// phone is a stand-in that records what reached it and can refuse, or act on the workbook while
// it is being written, as another program might. The file layer fails where a test says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "serials/writeSerial.h"
#include "tests/support/phoneMemory.h"
#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "tests/workbook/faultInjection.h"
#include "workbook/serialBook.h"
#include "workbook/workbookQuery.h"

namespace {

using serials::WriteOutcome;

struct Phone : PhoneMemory {
    bool accepts = true;
    std::function<void()> meanwhile;  // done while the phone is being written
    std::vector<std::string> written;
    bool write(std::string_view serial) override {
        written.emplace_back(serial);
        if (meanwhile) meanwhile();
        if (accepts) held = serial;
        return accepts;
    }
};

// S1 free; S2 without a flag cell; S3 burned; S4 free, then burned further down; S5 burned, then
// free further down; S6 a flag a hair above 1 (free); S7 free.
std::string listWorkbook() {
    return xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 0)}},
                                       {2, {xlsb::label(2, 0, "S2")}},
                                       {3, {xlsb::label(3, 0, "S3"), xlsb::number(3, 1, 1)}},
                                       {4, {xlsb::label(4, 0, "S4"), xlsb::number(4, 1, 0)}},
                                       {5, {xlsb::label(5, 0, "S5"), xlsb::number(5, 1, 1)}},
                                       {6, {xlsb::label(6, 0, "S4"), xlsb::number(6, 1, 1)}},
                                       {7, {xlsb::label(7, 0, "S5"), xlsb::number(7, 1, 0)}},
                                       {8, {xlsb::label(8, 0, "S6"), xlsb::number(8, 1, 1.0000000000000002)}},
                                       {9, {xlsb::label(9, 0, "S7"), xlsb::number(9, 1, 0)}}}));
}

TEST(WriteSerial, EveryOutcomeOnAWorkbook) {
    using Step = serials::fileLayer::Step;
    struct Case {
        const char* name;
        std::string serial;
        WriteOutcome outcome;
        bool sent;                               // the phone was asked to take it
        std::optional<std::string> burnedAfter;  // the serial's flag afterwards, when it has a row
        std::function<void(const std::string& path, Phone& phone, std::optional<serials::WorkbookLock>& lock)> setUp;
        std::string errorHas = {};
        bool asBefore = false;  // the workbook afterwards byte for byte as before
    };
    const Case cases[] = {
        {"free", "S1", WriteOutcome::Written, true, "1", nullptr},
        {"burned", "S3", WriteOutcome::Burned, false, "1", nullptr, {}, true},
        {"free row, then a burned one", "S4", WriteOutcome::Burned, false, "0", nullptr, {}, true},
        {"burned row, then a free one", "S5", WriteOutcome::Burned, false, "1", nullptr, {}, true},
        {"a flag a hair above 1 is free", "S6", WriteOutcome::Written, true, "1", nullptr},
        {"not in the workbook", "X9", WriteOutcome::Written, true, std::nullopt, nullptr, {}, true},
        {"no flag cell", "S2", WriteOutcome::Written, true, "1", nullptr},
        {"not a serial", std::string("S1\0X", 4), WriteOutcome::NotASerial, false, std::nullopt, nullptr, {}, true},
        {"the phone refuses: the mark is taken back",
         "S1",
         WriteOutcome::PhoneRefused,
         true,
         "0",
         [](const std::string&, Phone& phone, auto&) { phone.accepts = false; },
         {},
         true},
        {"the phone refuses a serial without a flag cell: still none",
         "S2",
         WriteOutcome::PhoneRefused,
         true,
         "",
         [](const std::string&, Phone& phone, auto&) { phone.accepts = false; },
         {},
         true},
        {"another station holds the workbook", "S1", WriteOutcome::ListUnusable, false, "0",
         [](const std::string& path, Phone&, auto& lock) { lock.emplace(path); }, "正被另一个控制台使用", true},
        {"not a workbook", "S1", WriteOutcome::ListUnusable, false, std::nullopt,
         [](const std::string& path, Phone&, auto&) { testfiles::writeFile(path, "not a workbook"); }, "不是"},
        {"the mark fails: nothing is sent", "S1", WriteOutcome::MarkFailed, false, "0",
         [](const std::string&, Phone&, auto&) { faults::failNextReplaceAt(Step::Replace); },
         "序列号“S1”未能标记为已烧录：工作簿", true},
        // Held by another program, or gone, once the serial is marked: it stays burned, and no
        // station is offered it while it is in this phone.
        {"the workbook is held while the phone takes the serial", "S1", WriteOutcome::Written, true, "1",
         [](const std::string&, Phone& phone, auto&) {
             phone.meanwhile = [] { faults::failNextReplaceAt(Step::Replace); };
         }},
        {"the workbook goes while the phone is written", "S1", WriteOutcome::Written, true, std::nullopt,
         [](const std::string& path, Phone& phone, auto&) {
             phone.meanwhile = [path] { std::filesystem::remove(testfiles::toPath(path)); };
         }},
        // A refused write whose mark cannot be taken back costs the serial: burned, in no phone.
        {"the phone refuses and the undo fails: a gap, reported", "S1", WriteOutcome::RefusedMarked, true, "1",
         [](const std::string&, Phone& phone, auto&) {
             phone.accepts = false;
             phone.meanwhile = [] { faults::failNextReplaceAt(Step::Replace); };
         },
         "序列号“S1”已标记为已烧录，但话机拒绝了写入，标记未能撤销"},
        {"the phone refuses after another program saved the workbook: its save stays", "S1",
         WriteOutcome::RefusedMarked, true, "1",
         [](const std::string& path, Phone& phone, auto&) {
             phone.accepts = false;
             phone.meanwhile = [path] {
                 testfiles::writeFile(
                     path, xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 1)}},
                                                       {2, {xlsb::label(2, 0, "S9"), xlsb::number(2, 1, 0)}}})));
             };
         },
         "在标记之后已被其他程序改写"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder folder;
        const std::string path = folder.file("list.xls");
        testfiles::writeFile(path, listWorkbook());
        WorkbookQuery list;
        list.SetConnection(path);
        Phone phone;
        std::optional<serials::WorkbookLock> lock;
        if (c.setUp) c.setUp(path, phone, lock);
        const std::string before = testfiles::readFile(path);

        const serials::WriteResult result = serials::writeSerial(list, phone, c.serial);
        lock.reset();
        faults::failNextReplaceAt(std::nullopt);

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(phone.written, c.sent ? std::vector<std::string>{c.serial} : std::vector<std::string>{});
        EXPECT_NE(result.error.find(c.errorHas), std::string::npos) << result.error;
        if (!std::filesystem::exists(testfiles::toPath(path))) continue;
        if (c.asBefore) {
            EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
        }
        if (c.burnedAfter) {
            EXPECT_EQ(serials::SerialSheet::read(path).flagOf(c.serial), c.burnedAfter);
        }
        // A serial in a phone, or marked on its way there, is never offered again.
        if (result.outcome == WriteOutcome::Written || result.outcome == WriteOutcome::RefusedMarked) {
            EXPECT_NE(list.nextFree(), c.serial);
        }
    }
}

TEST(WriteSerial, TheNextFreeSerialSkipsEverySerialWithABurnedRow) {
    testfiles::TempFolder folder;
    const std::string path = folder.file("list.xls");
    testfiles::writeFile(path, listWorkbook());
    WorkbookQuery list;
    list.SetConnection(path);
    Phone phone;
    std::vector<std::string> offered;
    while (auto next = list.nextFree()) {
        ASSERT_LT(offered.size(), 10u) << "offered again and again: " << *next;
        offered.push_back(*next);
        ASSERT_EQ(serials::writeSerial(list, phone, *next).outcome, WriteOutcome::Written) << *next;
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"S1", "S6", "S7"}));
    EXPECT_EQ(phone.written, offered);
}

TEST(WriteSerial, WithNoWorkbookAtAllTheSerialIsWrittenUnchecked) {
    testfiles::TempFolder folder;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(testfiles::toPath(folder.file("")));  // the initial path, relative here
    WorkbookQuery never;                                                // nothing picked, nothing there
    Phone phone;
    EXPECT_EQ(serials::writeSerial(never, phone, "S1").outcome, WriteOutcome::WrittenUnchecked);
    phone.accepts = false;
    EXPECT_EQ(serials::writeSerial(never, phone, "S1").outcome, WriteOutcome::PhoneRefused);
    EXPECT_EQ(phone.written.size(), 2u);

    WorkbookQuery picked;  // a picked workbook that is gone is an error, not "no workbook"
    picked.SetConnection(folder.file("gone.xls"));
    EXPECT_EQ(serials::writeSerial(picked, phone, "S1").outcome, WriteOutcome::ListUnusable);
    EXPECT_EQ(phone.written.size(), 2u);
    std::filesystem::current_path(cwd);
}

// The serials left, as the status bar shows them: the distinct serials nextFree() can still give.
// Twenty free serials, one of them also on a burned row.
std::string manyLeft() {
    std::vector<xlsb::Row> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({i + 1, {xlsb::label(i + 1, 0, "F" + std::to_string(i)), xlsb::number(i + 1, 1, 0)}});
    rows.push_back({21, {xlsb::label(21, 0, "F3"), xlsb::number(21, 1, 1)}});
    return xlsb::xls(xlsb::serialList(rows));
}

TEST(SerialsLeft, AreCountedByTheRuleTheNextFreeSerialFollows) {
    using xlsb::label;
    using xlsb::number;
    const struct {
        const char* name;
        std::string book;
        std::size_t left;
    } cases[] = {
        {"the list of the outcomes: S1, S6 and S7", listWorkbook(), 3},
        {"a serial on two free rows counts once",
         xlsb::xls(xlsb::serialList({{1, {label(1, 0, "A"), number(1, 1, 0)}},
                                     {2, {label(2, 0, "B"), number(2, 1, 0)}},
                                     {3, {label(3, 0, "A"), number(3, 1, 2)}}})),
         2},
        {"empty flags are not counted",
         xlsb::xls(xlsb::serialList({{1, {label(1, 0, "A")}},
                                     {2, {label(2, 0, "B")}},
                                     {3, {label(3, 0, "B"), number(3, 1, 0)}}})),
         1},
        {"the last free one",
         xlsb::xls(xlsb::serialList({{1, {label(1, 0, "A"), number(1, 1, 1)}},
                                     {2, {label(2, 0, "B"), number(2, 1, 0)}}})),
         1},
        {"none left",
         xlsb::xls(xlsb::serialList({{1, {label(1, 0, "A"), number(1, 1, 1)}},
                                     {2, {label(2, 0, "A"), number(2, 1, 0)}}})),
         0},
        {"more left than are asked of the burned one by one", manyLeft(), 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempFolder folder;
        const std::string path = folder.file("list.xls");
        testfiles::writeFile(path, c.book);
        WorkbookQuery list;
        list.SetConnection(path);
        EXPECT_EQ(list.freeCount(), c.left);
        // Counted from the read that found the next free serial, as the window asks for both.
        list.nextFree();
        EXPECT_EQ(list.freeCount(), c.left);
    }

    // Written one after another, and one taken by another station meanwhile.
    testfiles::TempFolder folder;
    const std::string path = folder.file("list.xls");
    testfiles::writeFile(path, listWorkbook());
    WorkbookQuery station, other;
    station.SetConnection(path);
    other.SetConnection(path);
    Phone phone;
    ASSERT_EQ(serials::writeSerial(station, phone, "S1").outcome, WriteOutcome::Written);
    EXPECT_EQ(station.freeCount(), 2u);
    ASSERT_EQ(serials::writeSerial(other, phone, "S6").outcome, WriteOutcome::Written);
    EXPECT_EQ(station.freeCount(), 1u);
    ASSERT_EQ(serials::writeSerial(station, phone, "S7").outcome, WriteOutcome::Written);
    EXPECT_EQ(station.freeCount(), 0u);
    EXPECT_EQ(station.nextFree(), std::nullopt);
    // The count of the next free serial's read answers once: the one after is the file's again.
    testfiles::writeFile(path, listWorkbook());
    EXPECT_EQ(station.nextFree(), "S1");
    testfiles::writeFile(path, xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 1)}}})));
    station.freeCount();
    EXPECT_EQ(station.freeCount(), 0u);

    // No list at all: nothing picked and nothing at the initial path.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(testfiles::toPath(folder.file("")));
    EXPECT_EQ(WorkbookQuery().freeCount(), std::nullopt);
    std::filesystem::current_path(cwd);
}

}  // namespace
