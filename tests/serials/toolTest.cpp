// serialbook as a user runs it: arguments in, UTF-8 text and exit codes out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "serials/serialBook.h"
#include "tests/serials/testFiles.h"
#include "tests/serials/xlsBuilder.h"

namespace {

// The exit code is already unpacked from the shell's status; the two streams are kept apart so
// that a test can require one of them to be empty.
struct ToolRun {
    int code;
    std::string out, err;
};

// The pipe carries standard output only, so standard error goes through a file in the test's
// folder. A shell splits the arguments: the caller must quote a path with a blank in it.
ToolRun serialbook(const std::string& args, const testfiles::TempFolder& folder) {
    const std::string errFile = folder.file("stderr.txt");
    const std::string command = std::string(SERIALBOOK_PATH) + " " + args + " 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // Waits for the command to end, so the error file is complete when it is read on the next
    // line.
    const int status = pclose(pipe);
    ToolRun r{WEXITSTATUS(status), out, testfiles::readFile(errFile)};
    // Removed so that a test can list the folder and see only what the tool left there.
    std::filesystem::remove(testfiles::toPath(errFile));
    return r;
}

TEST(Tool, CommandsOutputsAndExitCodes) {
    const testfiles::TempFolder folder;
    const std::string book = folder.file("表 1.xls");
    // Row 1 is burned and row 2 free, its "0" being text; row 3 has no flag cell and row 4 a blank
    // one, so both count as empty. Rows 2 and 4 hold the same serial.
    xlsb::Workbook wb = xlsb::serialList({{1, {xlsb::number(1, 0, 1001), xlsb::number(1, 1, 1)}},
                                          {2, {xlsb::label(2, 0, "Q\"2"), xlsb::label(2, 1, "0")}},
                                          {3, {xlsb::label(3, 0, "空")}},
                                          {4, {xlsb::label(4, 0, "Q\"2"), xlsb::blank(4, 1)}}});
    testfiles::writeFile(book, xlsb::xls(wb));
    // Plain text under a workbook's name: it must be refused for its content.
    testfiles::writeFile(folder.file("notes.xls"), "序列号,标志\n");
    const std::string q = "'" + book + "'";
    const std::string usage =
        "用法：serialbook next 列表 | flag 列表 序列号 | mark 列表 序列号 | stats 列表 | import 工作簿 数据源 | take "
        "数据源\n"
        "（列表：Excel 97-2003 工作簿 .xls，或 ODBC 文件数据源 .dsn）\n";
    struct Case {
        std::string args;
        int code;
        std::string out, err;
    };
    // The cases share one workbook and their order matters. Marking Q"2 changes both its rows,
    // hence the output 2; burned goes from 1 to 3 and empty from 2 to 1. After that "next" finds
    // nothing and exits with 1, for the serial with an empty flag is not offered. Exit code 2
    // comes with a message on standard error.
    const Case cases[] = {
        {"next " + q, 0, "Q\"2\n", ""},
        {"flag " + q + " 1001", 0, "1\n", ""},
        {"flag " + q + " 空", 0, "\n", ""},
        {"flag " + q + " 'Q\"2'", 0, "0\n", ""},
        {"flag " + q + " 999", 1, "", ""},
        {"stats " + q, 0, "rows: 4\nfree: 1\nburned: 1\nempty: 2\n", ""},
        {"mark " + q + " 999", 1, "", ""},
        {"mark " + q + " 'Q\"2'", 0, "2\n", ""},
        {"next " + q, 1, "", ""},
        {"stats " + q, 0, "rows: 4\nfree: 0\nburned: 3\nempty: 1\n", ""},
        {"next " + folder.file("无.xls"), 2, "", "工作簿“" + folder.file("无.xls") + "”不存在\n"},
        {"next " + folder.file("notes.xls"), 2, "",
         "工作簿“" + folder.file("notes.xls") + "”不是 Excel 97-2003 工作簿（.xls）文件\n"},
        {"", 2, "", usage},
        {"next", 2, "", usage},
        {"flag " + q, 2, "", usage},
        {"burn " + q + " 1", 2, "", usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = serialbook(c.args, folder);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // No lock or temporary file may stay beside the workbook, even after the runs that failed.
    EXPECT_EQ(folder.names(), (std::set<std::string>{"notes.xls", "表 1.xls"}));
}

TEST(Tool, MarkRespectsAHeldLock) {
    const testfiles::TempFolder folder;
    const std::string book = folder.file("b.xls");
    const std::string before = xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "A"), xlsb::number(1, 1, 0)}}}));
    testfiles::writeFile(book, before);
    // Held by this process until the test ends, while the tool tries from another process.
    const serials::WorkbookLock held(book);
    const ToolRun r = serialbook("mark " + book + " A", folder);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "工作簿“" + book + "”正被另一个控制台使用，请等它完成后再试\n");
    // Compared inside EXPECT_TRUE so that a failure prints the message and not the workbook's
    // bytes.
    EXPECT_TRUE(testfiles::readFile(book) == before) << "the workbook changed";
}

}  // namespace
