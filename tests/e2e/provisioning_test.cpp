// Two real consoles writing serials from one workbook at the same time, as two operators on a
// shared folder would: no serial may go into two phones, and every serial written is marked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/textConversion.h"
#include "serials/serialBook.h"
#include "tests/e2e/consoleDriver.h"
#include "tests/e2e/productionLine.h"
#include "view/controlIds.h"

namespace fs = std::filesystem;

namespace {

TEST(Provisioning, TwoConsolesOnOneWorkbookNeverWriteASerialTwice) {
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
    // xlrd reads it back afterwards: every serial burned, nothing else changed.
    std::ofstream expect(results / "shared.expect", std::ios::binary);
    expect << "many.xls\n";
    for (const std::string& serial : expected) expect << serial << "\n";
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
