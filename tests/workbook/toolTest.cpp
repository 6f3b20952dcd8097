// serialbook as a user runs it: arguments in, UTF-8 text and exit codes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testFiles.h"
#include "tests/support/toolRun.h"
#include "tests/support/xlsBuilder.h"
#include "workbook/serialBook.h"

namespace {

using testfiles::serialbook;
using testfiles::ToolRun;

// One run of the tool and all it must answer.
struct ToolCase {
    // Reaches the tool through a shell, so the cases can use its quotes and $(printf ...) but must
    // quote names with spaces.
    std::string args;
    int code;
    std::string out, err;
};

void expectRuns(const std::vector<ToolCase>& cases, const testfiles::TempFolder& folder) {
    // The cases run in order on the same folder, so a mark in one changes what the later ones see.
    // EXPECT rather than ASSERT lets the rest run after a mismatch.
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = serialbook(c.args, folder);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Tool, CommandsOutputsAndExitCodes) {
    const testfiles::TempFolder folder;
    const std::string book = folder.file("表 1.xls");
    xlsb::Workbook wb = xlsb::serialList({{1, {xlsb::number(1, 0, 1001), xlsb::number(1, 1, 1)}},
                                          {2, {xlsb::label(2, 0, "Q\"2"), xlsb::label(2, 1, "0")}},
                                          {3, {xlsb::label(3, 0, "空")}},
                                          {4, {xlsb::label(4, 0, "Q\"2"), xlsb::blank(4, 1)}}});
    testfiles::writeFile(book, xlsb::xls(wb));
    testfiles::writeFile(folder.file("notes.xls"), "序列号,标志\n");
    const std::string q = "'" + book + "'";
    const std::string usage =
        "用法：serialbook next 列表 | flag 列表 序列号 | status 列表 序列号 | mark 列表 序列号 | stats 列表 | import "
        "工作簿 "
        "数据源 | take 数据源\n"
        "（列表：Excel 工作簿 .xls、.xlsx 或 .xlsm，或 ODBC 文件数据源 .dsn）\n"
        "serialbook --version：显示版本\n";
    expectRuns(
        {
            {"next " + q, 0, "Q\"2\n", ""},
            {"flag " + q + " 1001", 0, "1\n", ""},
            {"flag " + q + " 空", 0, "\n", ""},
            {"flag " + q + " 'Q\"2'", 0, "0\n", ""},
            {"flag " + q + " 999", 1, "", ""},
            {"stats " + q, 0, "rows: 4\nfree: 1\nburned: 1\nempty: 2\nnot serials: 0\n", ""},
            {"mark " + q + " 999", 1, "", ""},
            {"mark " + q + " 'Q\"2'", 0, "2\n", ""},
            {"next " + q, 1, "", ""},
            {"stats " + q, 0, "rows: 4\nfree: 0\nburned: 3\nempty: 1\nnot serials: 0\n", ""},
            {"next " + folder.file("无.xls"), 2, "", "工作簿“" + folder.file("无.xls") + "”不存在\n"},
            {"next " + folder.file("notes.xls"), 2, "",
             "工作簿“" + folder.file("notes.xls") + "”不是 Excel 工作簿（.xls、.xlsx）文件\n"},
            {"", 2, "", usage},
            {"next", 2, "", usage},
            {"flag " + q, 2, "", usage},
            {"burn " + q + " 1", 2, "", usage},
            {"--version", 0, "serialbook " BRASKLET_VERSION "\n", ""},
            {"--version " + q, 2, "", usage},
        },
        folder);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"notes.xls", "表 1.xls"}));
}

// An argument of raw bytes, given as printf's octal escapes.
std::string bytes(const std::string& octal) { return "\"$(printf '" + octal + "')\""; }

// The judgement of a serial over all its rows, and typed texts that cannot be serials.
TEST(Tool, StatusJudgesEveryRowAndTextsThatAreNoSerialsAreRefused) {
    const testfiles::TempFolder folder;
    const std::string book = folder.file("b.xls");
    // S has a free row and a burned one, so status calls it burned and next passes over it to H,
    // while flag still shows its first row's 0. H's flag is the smallest double above 1, so only
    // an exact comparison keeps it free. The two long numbers differ in their 16th digit: rounded
    // to 15 digits both would read 1234567890123460, which must be absent.
    xlsb::Workbook wb = xlsb::serialList({{1, {xlsb::label(1, 0, "S"), xlsb::number(1, 1, 0)}},
                                          {2, {xlsb::label(2, 0, "S"), xlsb::number(2, 1, 1)}},
                                          {3, {xlsb::number(3, 0, 1234567890123456), xlsb::number(3, 1, 1)}},
                                          {4, {xlsb::labelSst(4, 0, 2), xlsb::number(4, 1, 0)}},
                                          {5, {xlsb::label(5, 0, "H"), xlsb::number(5, 1, 1.0000000000000002)}},
                                          {6, {xlsb::number(6, 0, 1234567890123457), xlsb::number(6, 1, 0)}}});
    // Row 4 refers to this string by index 2, so it has to be the third in the table. The explicit
    // length keeps the text after the null character. The row counts under "not serials" and is
    // left out of the 5 rows.
    wb.sst.push_back({std::string("N\0L", 3)});
    testfiles::writeFile(book, xlsb::xls(wb));
    // Shared by an encoded surrogate (octal 355 240 200), a byte that UTF-8 never uses (377) and
    // an empty argument. These exit with 2, whereas a valid serial that is not listed exits with
    // 1.
    const std::string refused = "输入的内容不是有效的序列号：序列号不能为空，不能含有空字符或无法转换的字符\n";
    expectRuns(
        {
            {"next " + book, 0, "H\n", ""},
            {"status " + book + " S", 0, "burned\n", ""},
            {"flag " + book + " S", 0, "0\n", ""},
            {"status " + book + " H", 0, "free\n", ""},
            {"flag " + book + " H", 0, "1.0000000000000002\n", ""},
            {"status " + book + " 1234567890123457", 0, "free\n", ""},
            {"status " + book + " 1234567890123460", 1, "absent\n", ""},
            {"status " + book + " X", 1, "absent\n", ""},
            {"stats " + book, 0, "rows: 5\nfree: 3\nburned: 2\nempty: 0\nnot serials: 1\n", ""},
            {"status " + book + " " + bytes("\\355\\240\\200"), 2, "", refused},
            {"flag " + book + " " + bytes("\\377"), 2, "", refused},
            {"mark " + book + " ''", 2, "", refused},
            {"mark " + book + " 1234567890123457", 0, "1\n", ""},
            {"next " + book, 0, "H\n", ""},
        },
        folder);
}

TEST(Tool, MarkRespectsAHeldLock) {
    const testfiles::TempFolder folder;
    const std::string book = folder.file("b.xls");
    const std::string before = xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "A"), xlsb::number(1, 1, 0)}}}));
    testfiles::writeFile(book, before);
    // Held by the test's own process while the tool runs in another, and until the end of the
    // test, so the tool meets the lock for its whole run.
    const serials::WorkbookLock held(book);
    const ToolRun r = serialbook("mark " + book + " A", folder);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "工作簿“" + book + "”正被另一个控制台使用，请等它完成后再试\n");
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of both
    // workbooks.
    EXPECT_TRUE(testfiles::readFile(book) == before) << "the workbook changed";
}

}  // namespace
