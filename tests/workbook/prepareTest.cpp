// A mark worked out before the phone is written: every failure that can be known then is told by
// prepareMark with the workbook untouched, and commit() then does what markSerialBurned does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "tests/workbook/failureOf.h"
#include "tests/workbook/faultInjection.h"
#include "workbook/file/fileLayer.h"
#include "workbook/serialBook.h"

namespace {

namespace fs = std::filesystem;

using testfiles::failureOf;

std::string markFailed(const std::string& serial, const std::string& path, const std::string& cause) {
    return "序列号“" + serial + "”未能标记为已烧录：工作簿“" + path + "”" + cause;
}

void makeReadOnly(const std::string& path) {
    fs::permissions(testfiles::toPath(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void makeWritable(const std::string& path) { fs::permissions(testfiles::toPath(path), fs::perms::owner_all); }

// S1 free (a number), S2 free with no flag cell (its mark lays the container out anew), S3 burned,
// S4 listed twice, free then burned.
std::string workbook() {
    return xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 0)}},
                                       {2, {xlsb::label(2, 0, "S2")}},
                                       {3, {xlsb::label(3, 0, "S3"), xlsb::number(3, 1, 1)}},
                                       {4, {xlsb::label(4, 0, "S4"), xlsb::number(4, 1, 0)}},
                                       {5, {xlsb::label(5, 0, "S4"), xlsb::number(5, 1, 1)}}}));
}

TEST(PrepareMark, EveryFailureKnownBeforeWritingIsToldThenAndTheWorkbookStaysAsItWas) {
    std::string arrayMember = xlsb::formulaNumber(1, 1, 0);
    arrayMember[4 + 22] = 0x01;  // its formula is PtgExp, and not of a shared formula
    xlsb::Workbook encrypted = xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 0)}}});
    encrypted.encrypted = true;
    xlsb::Workbook badString = xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::labelSst(1, 1, 99)}}});
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const std::string& path)> before;  // done to the workbook first
        std::string cause;
    };
    const Case cases[] = {
        {"read-only", workbook(), makeReadOnly, "是只读的，无法写入"},
        {"array formula", xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), arrayMember}}})), nullptr,
         "中该序列号的标志单元格带有共享公式、数组公式或模拟运算表，无法单独改写"},
        {"corrupt", xlsb::xls(badString), nullptr, "已损坏：单元格引用了不存在的共享字符串"},
        {"encrypted", xlsb::xls(encrypted), nullptr, "已加密（设有打开密码），无法读取"},
        {"written wrong", workbook(), [](const std::string&) { faults::damageNextReplacement(); },
         "修改后的内容未通过校验，原文件未作改动"},
        {"cannot save", workbook(),
         [](const std::string&) { faults::failNextReplaceAt(serials::fileLayer::Step::WriteTemp); },
         "无法保存：写入临时文件时出现系统错误 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testfiles::TempFolder folder;
        const std::string path = folder.file("序列号.xls");
        testfiles::writeFile(path, c.file);
        if (c.before) c.before(path);
        const std::string e = failureOf([&] { serials::prepareMark(path, "S1"); });
        // Nothing is in a phone yet: the workbook and the cause, not a mark to make by hand.
        EXPECT_EQ(e.rfind("工作簿“" + path + "”" + c.cause, 0), 0u) << e;
        makeWritable(path);
        EXPECT_TRUE(testfiles::readFile(path) == c.file) << "the workbook changed";
        EXPECT_EQ(folder.names(), std::set<std::string>{"序列号.xls"});
    }
}

TEST(PrepareMark, CommitDoesWhatMarkSerialBurnedDoes) {
    struct Case {
        const char* serial;
        std::size_t rows;
        std::optional<std::string> firstFlag;
        bool writes;
    };
    const Case cases[] = {
        {"S1", 1, "0", true},           {"S2", 1, "", true}, {"S3", 1, "1", false}, {"S4", 2, "0", true},
        {"S9", 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        const testfiles::TempFolder folder;
        const std::string byCall = folder.file("call.xls"), prepared = folder.file("prepared.xls");
        testfiles::writeFile(byCall, workbook());
        testfiles::writeFile(prepared, workbook());
        EXPECT_EQ(serials::markSerialBurned(byCall, c.serial), c.rows);

        serials::PreparedMark mark = serials::prepareMark(prepared, c.serial);
        EXPECT_EQ(mark.rows(), c.rows);
        EXPECT_EQ(serials::SerialSheet::read(prepared).flagOf(c.serial), c.firstFlag);
        EXPECT_TRUE(testfiles::readFile(prepared) == workbook()) << "changed before the commit";
        // The marked workbook waits beside it, written and checked.
        EXPECT_EQ(folder.names().size(), c.writes ? 3u : 2u);
        mark.commit();
        EXPECT_TRUE(testfiles::readFile(prepared) == testfiles::readFile(byCall)) << "not the same mark";
        EXPECT_EQ(folder.names(), (std::set<std::string>{"call.xls", "prepared.xls"}));
        if (c.rows > 0) {
            EXPECT_EQ(serials::SerialSheet::read(prepared).flagOf(c.serial), "1");
        }
    }
}

TEST(PrepareMark, DroppedUncommittedItLeavesNothingBehind) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("b.xls");
    testfiles::writeFile(path, workbook());
    { const serials::PreparedMark mark = serials::prepareMark(path, "S2"); }
    EXPECT_TRUE(testfiles::readFile(path) == workbook());
    EXPECT_EQ(folder.names(), std::set<std::string>{"b.xls"});
}

// Another program saved the workbook between prepare and commit: the mark is worked out again on
// what is there now, so that nothing that program wrote is lost.
TEST(PrepareMark, AWorkbookChangedMeanwhileIsMarkedAsItIsNow) {
    const std::function<void(const std::string&)> changes[] = {
        [](const std::string& path) { serials::markSerialBurned(path, "S4"); },  // saved anew beside it
        [](const std::string& path) {  // written over in place, one row longer
            xlsb::Workbook wb = xlsb::serialList({{1, {xlsb::label(1, 0, "S1"), xlsb::number(1, 1, 0)}},
                                                  {2, {xlsb::label(2, 0, "S2")}},
                                                  {7, {xlsb::label(7, 0, "S7"), xlsb::number(7, 1, 0)}}});
            testfiles::writeFile(path, xlsb::xls(wb));
        },
    };
    for (const auto& change : changes) {
        const testfiles::TempFolder folder;
        const std::string path = folder.file("b.xls");
        testfiles::writeFile(path, workbook());
        serials::PreparedMark mark = serials::prepareMark(path, "S1");
        change(path);
        const auto other = serials::SerialSheet::read(path).rows();
        mark.commit();
        EXPECT_EQ(mark.rows(), 1u);
        const auto now = serials::SerialSheet::read(path).rows();
        ASSERT_EQ(now.size(), other.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].serial, other[i].serial);
            EXPECT_EQ(now[i].flag, now[i].serial == "S1" ? "1" : other[i].flag) << now[i].serial;
        }
        EXPECT_EQ(folder.names(), std::set<std::string>{"b.xls"});
    }
}

TEST(PrepareMark, ACommitThatFailsLeavesTheWorkbookAsItWas) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("b.xls");
    testfiles::writeFile(path, workbook());
    {
        serials::PreparedMark mark = serials::prepareMark(path, "S1");
        makeReadOnly(path);
        EXPECT_EQ(failureOf([&] { mark.commit(); }), markFailed("S1", path, "是只读的，无法写入"));
        makeWritable(path);
    }
    EXPECT_TRUE(testfiles::readFile(path) == workbook());
    EXPECT_EQ(folder.names(), std::set<std::string>{"b.xls"});
}

}  // namespace
