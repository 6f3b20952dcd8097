// The Windows file layer under wine: a workbook held open by another program, a read-only
// workbook, the lock between consoles, and serialbook.exe's Unicode arguments and UTF-8 output.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "common/handles.h"
#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "tests/workbook/failureOf.h"
#include "tests/workbook/faultInjection.h"
#include "workbook/file/fileLayer.h"
#include "workbook/serialBook.h"

namespace {

using testfiles::failureOf;

std::wstring wide(const std::string& s) { return testfiles::toPath(s).wstring(); }

unique_file openElsewhere(const std::string& path, DWORD share) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return unique_file(h);
}

std::string oneSerialWorkbook() {
    return xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "W-1"), xlsb::blank(1, 1)}}}));
}

const std::string kMarkFailed = "序列号“W-1”未能标记为已烧录：";

TEST(WindowsFiles, AWorkbookOpenInAnotherProgramIsRefusedAndUntouched) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("打开的.xls");
    const std::string before = oneSerialWorkbook();
    testfiles::writeFile(path, before);
    const std::string openText = "工作簿“" + path + "”正被其他程序（例如 Excel）打开，请先关闭它再试";
    {
        // Open as Excel opens it: others may read, nobody may write.
        const unique_file excel = openElsewhere(path, FILE_SHARE_READ);
        EXPECT_EQ(serials::SerialSheet::read(path).firstFree(), std::nullopt);
        EXPECT_EQ(failureOf([&] { serials::markSerialBurned(path, "W-1"); }), kMarkFailed + openText);
    }
    {
        const unique_file exclusive = openElsewhere(path, 0);
        EXPECT_EQ(failureOf([&] { serials::SerialSheet::read(path); }), openText);
        EXPECT_EQ(failureOf([&] { serials::markSerialBurned(path, "W-1"); }), kMarkFailed + openText);
    }
    EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
    EXPECT_EQ(folder.names(), std::set<std::string>{"打开的.xls"});
    EXPECT_EQ(serials::markSerialBurned(path, "W-1"), 1u);  // closed again: marking works
    EXPECT_EQ(serials::SerialSheet::read(path).flagOf("W-1"), "1");
    EXPECT_EQ(folder.names(), std::set<std::string>{"打开的.xls"});
}

// Known before the phone is written: prepareMark refuses while Excel has the workbook open, and
// a commit after Excel opened it meanwhile fails with the workbook as it was.
TEST(WindowsFiles, AWorkbookOpenInAnotherProgramIsRefusedWhenTheMarkIsPrepared) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("打开的.xls");
    const std::string before = oneSerialWorkbook();
    testfiles::writeFile(path, before);
    const std::string openText = "工作簿“" + path + "”正被其他程序（例如 Excel）打开，请先关闭它再试";
    {
        const unique_file excel = openElsewhere(path, FILE_SHARE_READ);
        // Nothing is in a phone yet: the workbook and the cause, no mark to make by hand.
        EXPECT_EQ(failureOf([&] { serials::prepareMark(path, "W-1"); }), openText);
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"打开的.xls"});
    {
        serials::PreparedMark mark = serials::prepareMark(path, "W-1");
        const unique_file excel = openElsewhere(path, FILE_SHARE_READ);
        EXPECT_EQ(failureOf([&] { mark.commit(); }), kMarkFailed + openText);
    }
    EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
    EXPECT_EQ(folder.names(), std::set<std::string>{"打开的.xls"});
    serials::PreparedMark mark = serials::prepareMark(path, "W-1");
    mark.commit();
    EXPECT_EQ(serials::SerialSheet::read(path).flagOf("W-1"), "1");
}

TEST(WindowsFiles, AReadOnlyWorkbookIsRefusedAndUntouched) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("只读.xls");
    const std::string before = oneSerialWorkbook();
    testfiles::writeFile(path, before);
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(failureOf([&] { serials::prepareMark(path, "W-1"); }), "工作簿“" + path + "”是只读的，无法写入");
    SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
    EXPECT_EQ(folder.names(), std::set<std::string>{"只读.xls"});
}

TEST(WindowsFiles, TheLockIsHeldOnceAndGoesWithItsHolder) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("锁.xls");
    testfiles::writeFile(path, oneSerialWorkbook());
    {
        const serials::WorkbookLock first(path);
        EXPECT_EQ(failureOf([&] { serials::WorkbookLock second(path); }),
                  "工作簿“" + path + "”正被另一个控制台使用，请等它完成后再试");
        EXPECT_EQ(serials::markSerialBurned(path, "W-1"), 1u);
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"锁.xls"});
    const serials::WorkbookLock again(path);
}

// One file, one lock, whichever of its names is used: another case, other slashes, its short
// 8.3 name (wine gives a short name only where its drive keeps them; then that case checks the
// long name against itself).
TEST(WindowsFiles, EveryNameOfAWorkbookSharesOneLock) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("Serial List 2024.xls");
    testfiles::writeFile(path, oneSerialWorkbook());
    std::wstring shortName(MAX_PATH, L'\0');
    shortName.resize(GetShortPathNameW(wide(path).c_str(), shortName.data(), MAX_PATH));
    std::string slashes = path, upper = folder.file("SERIAL LIST 2024.XLS");
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    const std::string names[] = {upper, slashes, testfiles::fromPath(std::filesystem::path(shortName))};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(serials::fileLayer::lockPathFor(name), serials::fileLayer::lockPathFor(path));
        const serials::WorkbookLock held(path);
        EXPECT_EQ(failureOf([&] { serials::WorkbookLock second(name); }),
                  "工作簿“" + name + "”正被另一个控制台使用，请等它完成后再试");
    }
    EXPECT_EQ(serials::markSerialBurned(upper, "W-1"), 1u);
    EXPECT_EQ(folder.names(), std::set<std::string>{"Serial List 2024.xls"});
}

// A scanner holding the workbook for a moment at the replace is waited out; one that keeps it
// fails the mark after a short while, the workbook whole.
TEST(WindowsFiles, ABriefSharingViolationAtTheReplaceIsWaitedOut) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("扫描.xls");
    const std::string before = oneSerialWorkbook();
    testfiles::writeFile(path, before);
    faults::sharingViolationsAtReplace(5);
    EXPECT_EQ(serials::markSerialBurned(path, "W-1"), 1u);
    EXPECT_EQ(serials::SerialSheet::read(path).flagOf("W-1"), "1");

    testfiles::writeFile(path, before);
    faults::sharingViolationsAtReplace(1000);
    const DWORD start = GetTickCount();
    EXPECT_EQ(failureOf([&] { serials::markSerialBurned(path, "W-1"); }),
              kMarkFailed + "工作簿“" + path + "”无法保存：用临时文件替换原文件时出现系统错误 32");
    EXPECT_LT(GetTickCount() - start, 10000u) << "waited without bound";
    faults::sharingViolationsAtReplace(0);
    EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
    EXPECT_EQ(folder.names(), std::set<std::string>{"扫描.xls"});
}

// Windows refuses to replace a file any process has open, with "access denied": another
// console reading the list for its next serial holds the workbook for a moment. The mark waits
// for it to let go.
TEST(WindowsFiles, AReaderHoldingTheWorkbookAtTheReplaceIsWaitedOut) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("读者.xls");
    testfiles::writeFile(path, oneSerialWorkbook());
    unique_file reader(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    ASSERT_TRUE(reader);
    std::jthread letGo([&] {
        Sleep(300);
        reader.reset();
    });
    EXPECT_EQ(failureOf([&] { serials::markSerialBurned(path, "W-1"); }), "(no error)");
    letGo.join();
    EXPECT_EQ(serials::SerialSheet::read(path).flagOf("W-1"), "1");
    EXPECT_EQ(folder.names(), std::set<std::string>{"读者.xls"});
}

// Temporary files of processes that are gone go with the next mark; a running one's stay.
TEST(WindowsFiles, LeftoversOfProcessesThatAreGoneAreSwept) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("序列号.xls");
    testfiles::writeFile(path, oneSerialWorkbook());
    const std::string gone = folder.file("序列号.xls.4000000-1.tmp");  // no process has this id
    const std::string running = folder.file("序列号.xls." + std::to_string(GetCurrentProcessId()) + "-999.tmp");
    testfiles::writeFile(gone, "x");
    testfiles::writeFile(running, "x");
    EXPECT_EQ(serials::markSerialBurned(path, "W-1"), 1u);
    EXPECT_EQ(folder.names(), (std::set<std::string>{
                                  "序列号.xls", "序列号.xls." + std::to_string(GetCurrentProcessId()) + "-999.tmp"}));
}

TEST(WindowsFiles, ToolTakesUnicodeArgumentsAndWritesUtf8) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("序列 号.xls");
    testfiles::writeFile(path, xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "号-1"), xlsb::number(1, 1, 0)}}})));
    std::wstring exe = testfiles::toPath(SERIALBOOK_EXE).wstring();
    for (wchar_t& c : exe) c = c == L'/' ? L'\\' : c;
    if (exe.rfind(L"\\", 0) == 0) exe = L"Z:" + exe;
    const auto run = [&](const std::wstring& args) {
        const std::wstring command = L"\"\"" + exe + L"\" " + args + L"\"";
        FILE* pipe = _wpopen(command.c_str(), L"rb");
        std::string out;
        char buffer[256];
        while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        return std::pair{_pclose(pipe), out};
    };
    const std::wstring quoted = L"\"" + wide(path) + L"\"";
    EXPECT_EQ(run(L"next " + quoted), (std::pair<int, std::string>{0, "号-1\n"}));
    EXPECT_EQ(run(L"mark " + quoted + L" 号-1"), (std::pair<int, std::string>{0, "1\n"}));
    EXPECT_EQ(run(L"flag " + quoted + L" 号-1"), (std::pair<int, std::string>{0, "1\n"}));
    EXPECT_EQ(run(L"next " + quoted).first, 1);
    EXPECT_EQ(folder.names(), std::set<std::string>{"序列 号.xls"});
}

}  // namespace
