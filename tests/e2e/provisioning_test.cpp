// Two real consoles writing serials from one workbook at the same time, as two operators on a
// shared folder would: no serial may go into two phones, and every serial written is marked.
#include <gtest/gtest.h>

#include <iostream>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/textConversion.h"
#include "serials/serialBook.h"
#include "tests/e2e/consoleDriver.h"
#include "view/controlIds.h"

namespace fs = std::filesystem;

namespace {

// Every SetSerialNo in one phone's log, as logged ("M01" in quotes).
std::vector<std::string> serialWrites(const fs::path& phoneFolder) {
    std::vector<std::string> writes;
    std::ifstream log(phoneFolder / "usbdll-sim.log");
    for (std::string line; std::getline(log, line);) {
        const auto op = line.find("\tSetSerialNo\t");
        if (op != std::string::npos) writes.push_back(line.substr(line.rfind('\t') + 1));
    }
    return writes;
}

struct Operator {
    std::unique_ptr<ConsoleProcess> console;
    std::vector<std::wstring> boxes;
    bool done = false;
};

TEST(Provisioning, TwoConsolesOnOneWorkbookNeverWriteASerialTwice) {
    const fs::path results = fs::path(environment(L"BRASKLET_RESULTS")).make_preferred();
    fs::remove_all(results);
    fs::create_directories(results);
    const fs::path workbook = results / "shared.xls";
    fs::copy_file(fs::path(environment(L"BRASKLET_TESTDATA")) / "many.xls", workbook);

    // Two phones, each with its own memory and log.
    Operator operators[2];
    std::vector<fs::path> phones;
    for (int i = 0; i < 2; ++i) {
        phones.push_back(results / ("phone" + std::to_string(i)));
        fs::create_directories(phones.back());
        SetEnvironmentVariableW(L"USBDLL_SIM_DIR", phones.back().c_str());
        operators[i].console =
            std::make_unique<ConsoleProcess>(folderOfThisProgram() + L"\\Brasklet.exe", results.wstring());
    }
    for (auto& op : operators) {
        ConsoleProcess& c = *op.console;
        ASSERT_TRUE(c.window());
        ASSERT_TRUE(c.waitFor([&] { return c.text(Button1) == L"解除绑定"; }));
        c.click(Button21);
        ASSERT_TRUE(c.answerFileDialog(workbook.wstring()));
        ASSERT_TRUE(c.waitFor([&] { return c.text(Edit2) == L"M01"; }));
    }

    // Both operators click "设置序列号" as fast as the consoles let them, answering every box.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!(operators[0].done && operators[1].done) && std::chrono::steady_clock::now() < until) {
        for (auto& op : operators) {
            if (op.done) continue;
            op.console->click(Button7);
        }
        for (auto& op : operators) {
            if (op.done) continue;
            while (auto box = op.console->answerMessageBox(300)) {
                op.boxes.push_back(box->text);
                if (box->text == L"没有有效的序列号。") op.done = true;
            }
        }
    }
    ASSERT_TRUE(operators[0].done && operators[1].done) << "the consoles did not run out of serials in time";

    std::map<std::string, int> written;
    for (const auto& phone : phones)
        for (const auto& serial : serialWrites(phone)) ++written[serial];
    std::set<std::string> expected;
    for (int n = 1; n <= 12; ++n) expected.insert("\"M" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "\"");
    for (const auto& [serial, times] : written) EXPECT_EQ(times, 1) << serial << " went into more than one phone";
    std::set<std::string> writtenOnce;
    for (const auto& [serial, times] : written) writtenOnce.insert(serial);
    EXPECT_EQ(writtenOnce, expected);

    // Every box said what happened: successes, serials another console took first, a busy workbook.
    int successes = 0;
    for (const auto& op : operators)
        for (const auto& box : op.boxes) {
            successes += box == L"设置成功。";
            const bool known = box == L"设置成功。" || box == L"没有有效的序列号。" ||
                               box == L"该序列号已烧录，系统自动为你获取一个新的序列号。" ||
                               box.find(L"正被另一个控制台使用") != std::wstring::npos;
            EXPECT_TRUE(known) << narrow(box);
        }
    EXPECT_EQ(successes, 12);
    for (const auto& op : operators) {
        std::map<std::wstring, int> seen;
        for (const auto& box : op.boxes) ++seen[box];
        std::cout << "console " << (&op - operators) << ":";
        for (const auto& [box, times] : seen) std::cout << " " << times << "x " << narrow(box);
        std::cout << "\n";
    }

    const auto sheet = serials::SerialSheet::read(narrow(workbook.wstring()));
    EXPECT_EQ(sheet.stats().burned, 12u);
    EXPECT_EQ(sheet.stats().free, 0u);
    // xlrd reads it back afterwards: every serial burned, nothing else changed.
    std::ofstream expect(results / "shared.expect", std::ios::binary);
    expect << "many.xls\n";
    for (int n = 1; n <= 12; ++n) expect << "M" << (n < 10 ? "0" : "") << n << "\n";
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
