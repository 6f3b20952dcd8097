// Two real consoles writing serials from one workbook at the same time, as two operators on a
// shared folder would: no serial may go into two phones, and every serial written is marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/textConversion.h"
#include "provisioning/journalFile.h"
#include "tests/e2e/consoleDriver.h"
#include "tests/e2e/productionLine.h"
#include "view/controlIds.h"
#include "workbook/serialBook.h"

namespace fs = std::filesystem;

namespace {

TEST(Provisioning, TwoConsolesOnOneWorkbookNeverWriteASerialTwice) {
    const fs::path journalPath = widen(journal_file::pathOf(journal_file::defaultFolder(),
                                                            serials::journalFileName(journal_file::now())));
    std::error_code none;
    const std::uintmax_t journalBefore = fs::exists(journalPath) ? fs::file_size(journalPath, none) : 0;
    const fs::path results = fs::path(environment(L"BRASKLET_RESULTS")).make_preferred();
    fs::remove_all(results);
    fs::create_directories(results);
    const fs::path workbook = results / "shared.xls";
    fs::copy_file(fs::path(environment(L"BRASKLET_TESTDATA")) / "many.xls", workbook);

    ProductionLine line(results, 2);
    ASSERT_TRUE(line.pick(workbook.wstring(), L"M01"));
    ASSERT_TRUE(line.runOut(std::chrono::seconds(120))) << "the consoles did not run out of serials in time";

    // Every serial in one phone; every box said what happened: successes, serials another
    // console took first, a busy workbook.
    std::set<std::string> written, expected;
    for (const auto& [serial, times] : line.writes()) {
        EXPECT_EQ(times, 1) << serial << " went into more than one phone";
        written.insert(serial);
    }
    for (int n = 1; n <= 12; ++n) expected.insert("M" + std::string(n < 10 ? "0" : "") + std::to_string(n));
    EXPECT_EQ(written, expected);
    line.expectOnlyKnownBoxes();
    EXPECT_EQ(line.successes(), 12);

    const auto sheet = serials::SerialSheet::read(narrow(workbook.wstring()));
    EXPECT_EQ(sheet.stats().burned, 12u);
    EXPECT_EQ(sheet.stats().free, 0u);

    // Both consoles appended to this PC's journal of the day: every line whole, each serial
    // written once.
    std::ifstream journal(journalPath, std::ios::binary);
    journal.seekg(static_cast<std::streamoff>(journalBefore));  // this run's lines
    std::map<std::string, int> succeeded;
    const std::string list = narrow(workbook.wstring());
    for (std::string line; std::getline(journal, line);) {
        if (line.find("," + list + ",") == std::string::npos) continue;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;  // no field of these holds a comma
        EXPECT_EQ(line.back(), '\r') << line;
        const std::size_t serialAt = line.find("," + list + ",") + list.size() + 2;
        const std::string serial = line.substr(serialAt, line.find(',', serialAt) - serialAt);
        if (line.find("," + serial + ",成功,") != std::string::npos) ++succeeded[serial];
    }
    EXPECT_EQ(succeeded.size(), 12u);
    for (const auto& [serial, times] : succeeded) EXPECT_EQ(times, 1) << serial;

    // xlrd reads it back afterwards: every serial burned, nothing else changed.
    std::ofstream expect(results / "shared.expect", std::ios::binary);
    expect << "many.xls\n";
    for (const std::string& serial : expected) expect << serial << "\n";
}

// The first console's phone takes seconds over M01, and meanwhile another program holds the
// workbook open (as a spreadsheet program does: others may read, nobody else may write) for
// longer than a replace waits. M01 was marked before the phone took it: the second console is
// never given it, then or later.
TEST(Provisioning, AWorkbookHeldWhileAPhoneTakesASerialNeverGivesItToAnotherPhone) {
    const fs::path results = (fs::path(environment(L"BRASKLET_RESULTS")) / "held").make_preferred();
    fs::remove_all(results);
    fs::create_directories(results);
    const fs::path workbook = results / "held.xls";
    fs::copy_file(fs::path(environment(L"BRASKLET_TESTDATA")) / "many.xls", workbook);

    ProductionLine line(results, 2, ProductionLine::slowFirstPhone(3000));
    ASSERT_TRUE(line.pick(workbook.wstring(), L"M01"));
    line.console(0).click(Button7);
    ASSERT_TRUE(line.console(0).waitFor([&] { return !line.writesOf(0).empty(); }));
    HANDLE held = CreateFileW(workbook.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    line.console(1).click(Button7);  // M01 too, while the first console has it
    const auto second = line.console(1).answerMessageBox();
    const auto first = line.console(0).answerMessageBox();
    Sleep(2500);
    CloseHandle(held);
    ASSERT_TRUE(second && first);
    EXPECT_NE(second->text.find(L"正被另一个控制台使用"), std::wstring::npos) << narrow(second->text);
    EXPECT_EQ(first->text, L"设置成功。");
    EXPECT_EQ(line.writesOf(0), std::vector<std::string>{"M01"});

    // The second console, on again: M01 is burned, so it takes the next one.
    line.clickThrough(1, {L"该序列号已烧录，系统自动为你获取一个新的序列号。", L"设置成功。"});
    EXPECT_EQ(line.writesOf(0), std::vector<std::string>{"M01"});
    EXPECT_EQ(line.writesOf(1), std::vector<std::string>{"M02"});
    const auto sheet = serials::SerialSheet::read(narrow(workbook.wstring()));
    EXPECT_EQ(sheet.statusOf("M01"), serials::SerialStatus::Burned);
    EXPECT_EQ(sheet.stats().burned, 2u);
}

TEST(Provisioning, TheSystemsBoxesCarryTheTitleTheTextAndTheRightIcon) {
    const fs::path results = (fs::path(environment(L"BRASKLET_RESULTS")) / "boxes").make_preferred();
    fs::remove_all(results);
    fs::create_directories(results);
    SetEnvironmentVariableW(L"USBDLL_SIM_DIR", results.c_str());
    ConsoleProcess console(folderOfThisProgram() + L"\\Brasklet.exe", results.wstring());
    ASSERT_TRUE(console.window());

    console.click(Button7);  // the serial field is empty
    const auto message = console.answerMessageBox();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title, L"Brasklet");
    EXPECT_EQ(message->text, L"请输入有效的序列号!");
    EXPECT_FALSE(message->errorIcon);

    // The general error report: the workbook has no sheet1.
    const fs::path workbook = results / "nosheet.xls";
    fs::copy_file(fs::path(environment(L"BRASKLET_TESTDATA")) / "nosheet.xls", workbook);
    console.click(Button21);
    ASSERT_TRUE(console.answerFileDialog(workbook.wstring()));
    const auto error = console.answerMessageBox();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->title, L"Brasklet");
    EXPECT_EQ(error->text, L"工作簿“" + workbook.wstring() + L"”中没有名为 sheet1 的工作表.");
    EXPECT_TRUE(error->errorIcon);
    EXPECT_EQ(console.text(Edit5), workbook.wstring());
    // The console goes on.
    console.close();
    EXPECT_EQ(console.waitExit(), 0u);
}

}  // namespace
