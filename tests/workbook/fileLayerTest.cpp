// Replacing a workbook in one step, with a failure injected at every step; missing and
// read-only workbooks; the workbook lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "tests/workbook/failureOf.h"
#include "tests/workbook/faultInjection.h"
#include "workbook/file/fileLayer.h"
#include "workbook/serialBook.h"

using serials::fileLayer::Step;

namespace {

using testfiles::failureOf;

// A row whose flag grows when marked, so the container is laid out anew.
std::string growingWorkbook() {
    return xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "SN-1"), xlsb::blank(1, 1)}},
                                       {2, {xlsb::label(2, 0, "SN-2"), xlsb::number(2, 1, 0)}}}));
}

TEST(Replace, AFailureAtAnyStepLeavesTheOldWorkbookWholeAndNoTemporaryFile) {
    const std::pair<Step, const char*> steps[] = {
        {Step::CreateTemp, "无法保存：创建临时文件时出现系统错误 "},
        {Step::WriteTemp, "无法保存：写入临时文件时出现系统错误 "},
        {Step::FlushTemp, "无法保存：把临时文件写入磁盘时出现系统错误 "},
        {Step::Replace, "无法保存：用临时文件替换原文件时出现系统错误 "},
    };
    for (const auto& [step, text] : steps) {
        SCOPED_TRACE(text);
        const testfiles::TempFolder folder;
        const std::string path = folder.file("序列号.xls");
        const std::string before = growingWorkbook();
        testfiles::writeFile(path, before);
        faults::failNextReplaceAt(step);
        const std::string e = failureOf([&] { serials::markSerialBurned(path, "SN-1"); });
        EXPECT_EQ(e.rfind("序列号“SN-1”未能标记为已烧录：工作簿“" + path + "”" + text, 0), 0u) << e;
        EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
        EXPECT_EQ(folder.names(), std::set<std::string>{"序列号.xls"});
        // The hook fired once; the next attempt goes through.
        EXPECT_EQ(serials::markSerialBurned(path, "SN-1"), 1u);
        EXPECT_EQ(serials::SerialSheet::read(path).flagOf("SN-1"), "1");
        EXPECT_EQ(folder.names(), std::set<std::string>{"序列号.xls"});
    }
}

TEST(Replace, MissingAndReadOnlyWorkbooksAreClearErrorsAndStayUntouched) {
    const testfiles::TempFolder folder;
    const std::string missing = folder.file("无.xls");
    EXPECT_EQ(failureOf([&] { serials::SerialSheet::read(missing); }), "missing: 工作簿“" + missing + "”不存在");
    EXPECT_EQ(failureOf([&] { serials::markSerialBurned(missing, "A"); }),
              "missing: 序列号“A”未能标记为已烧录：工作簿“" + missing + "”不存在");
    EXPECT_EQ(failureOf([&] { serials::SerialSheet::read(folder.file("no folder/x.xls")); }).rfind("missing: ", 0), 0u);

    const std::string readOnly = folder.file("只读.xls");
    const std::string before = growingWorkbook();
    testfiles::writeFile(readOnly, before);
    namespace fs = std::filesystem;
    fs::permissions(testfiles::toPath(readOnly),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(serials::SerialSheet::read(readOnly).firstFree(), "SN-2");  // reading is fine
    EXPECT_EQ(failureOf([&] { serials::markSerialBurned(readOnly, "SN-2"); }),
              "序列号“SN-2”未能标记为已烧录：工作簿“" + readOnly + "”是只读的，无法写入");
    EXPECT_TRUE(testfiles::readFile(readOnly) == before) << "the workbook changed";
    EXPECT_EQ(folder.names(), std::set<std::string>{"只读.xls"});
    EXPECT_EQ(serials::markSerialBurned(readOnly, "无此序列号"), 0u);  // nothing to write: no error
    fs::permissions(testfiles::toPath(readOnly), fs::perms::owner_all);
}

TEST(Lock, HeldOnceAtATimeNeverWaitsAndLeavesNothingBehind) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("锁.xls");
    testfiles::writeFile(path, growingWorkbook());
    {
        const serials::WorkbookLock first(path);
        EXPECT_EQ(failureOf([&] { serials::WorkbookLock second(path); }),
                  "工作簿“" + path + "”正被另一个控制台使用，请等它完成后再试");
        // The holder itself marks while it holds the lock.
        EXPECT_EQ(serials::markSerialBurned(path, "SN-2"), 1u);
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"锁.xls"});
    const serials::WorkbookLock again(path);
    EXPECT_EQ(
        failureOf([&] { serials::WorkbookLock inMissingFolder(folder.file("none/x.xls")); }).rfind("missing: ", 0), 0u);
}

#ifndef _WIN32
// Every name of a workbook means the file itself: a link is followed, never replaced by a file,
// and one lock covers every name.
TEST(Identity, ALinkIsFollowedAndEveryNameSharesOneLock) {
    namespace fs = std::filesystem;
    const testfiles::TempFolder folder;
    fs::create_directories(testfiles::toPath(folder.file("真")));
    const std::string real = folder.file("真/序列号.xls"), link = folder.file("链接.xls");
    testfiles::writeFile(real, growingWorkbook());
    fs::create_symlink(testfiles::toPath(real), testfiles::toPath(link));
    const std::string dotted = folder.file("真/../真/序列号.xls");

    EXPECT_EQ(serials::markSerialBurned(link, "SN-2"), 1u);
    EXPECT_TRUE(fs::is_symlink(testfiles::toPath(link))) << "the link became a file";
    EXPECT_EQ(serials::SerialSheet::read(real).flagOf("SN-2"), "1");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"真", "链接.xls"}));
    EXPECT_EQ(fs::directory_iterator(testfiles::toPath(folder.file("真")))->path().filename(), "序列号.xls");

    for (const std::string& other : {link, dotted}) {
        SCOPED_TRACE(other);
        const serials::WorkbookLock held(real);
        EXPECT_EQ(failureOf([&] { serials::WorkbookLock second(other); }),
                  "工作簿“" + other + "”正被另一个控制台使用，请等它完成后再试");
    }
}

// A process killed between writing the new workbook beside the old one and replacing it leaves
// its temporary file; the next mark removes those of processes that are gone, and only those.
TEST(Leftovers, TemporaryFilesOfProcessesThatAreGoneAreSweptOnTheNextMark) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);  // gone now, its id free
    const std::string gone = std::to_string(child), alive = std::to_string(getppid()), own = std::to_string(getpid());

    const testfiles::TempFolder folder;
    const std::string path = folder.file("序列号.xls");
    testfiles::writeFile(path, growingWorkbook());
    const std::set<std::string> kept{"序列号.xls",
                                     "序列号.xls." + alive + "-1.tmp",  // its process still runs
                                     "序列号.xls." + own + "-999.tmp",  // this process's
                                     "序列号.xls." + gone + "-x.tmp",   // not a name we give
                                     "其他.xls." + gone + "-1.tmp",     // another workbook's
                                     "序列号.xls." + gone + "-1.tmp.bak"};
    for (const std::string& name : kept) {
        if (name != "序列号.xls") testfiles::writeFile(folder.file(name), "x");
    }
    testfiles::writeFile(folder.file("序列号.xls." + gone + "-1.tmp"), std::string(4096, 'x'));
    testfiles::writeFile(folder.file("序列号.xls." + gone + "-27.tmp"), "x");

    EXPECT_EQ(serials::markSerialBurned(path, "SN-2"), 1u);
    EXPECT_EQ(folder.names(), kept);
}
#endif

}  // namespace
