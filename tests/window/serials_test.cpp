// Serial numbers in the real window: picking the workbook, reading the phone's serial and
// writing serials from real .xls files (written by xlwt). The workbooks each case leaves behind
// are read back afterwards by xlrd (check_workbooks.py) against the .expect files written here.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "device/usbdll.h"
#include "provisioning/journalFile.h"
#include "tests/window/harness.h"
#include "workbook/serialBook.h"

namespace fs = std::filesystem;

namespace {

fs::path folderFromEnvironment(const wchar_t* name) {
    wchar_t value[MAX_PATH]{};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

const fs::path fixtures = folderFromEnvironment(L"BRASKLET_TESTDATA");
const fs::path results = folderFromEnvironment(L"BRASKLET_RESULTS");

const std::wstring noneLeft = L"message: 没有有效的序列号。";

class SerialTest : public WindowTest {
protected:
    // A fresh copy of a fixture for this case, picked in the file dialog.
    fs::path pick(const std::string& fixture, const std::string& caseName) {
        fs::create_directories(results);
        const fs::path copy = results / (caseName + fs::path(fixture).extension().string());
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only copy left by a failed run
        fs::copy_file(fixtures / fixture, copy, fs::copy_options::overwrite_existing);
        dialogs.fileAnswers.push_back(copy.wstring());
        click(Button21);
        EXPECT_EQ(text(Edit5), copy.wstring());
        return copy;
    }

    // What xlrd must find in the workbook afterwards: these serials burned, all else as before.
    static void expectBurned(const fs::path& workbook, const std::string& fixture,
                             const std::vector<std::string>& serials) {
        std::ofstream expect(fs::path(workbook).replace_extension(".expect"), std::ios::binary);
        expect << fixture << "\n";
        for (const auto& s : serials) expect << s << "\n";
    }

    std::vector<std::string> serialWrites() {
        std::vector<std::string> writes;
        for (const auto& call : sim::calls())
            if (call.op == "SetSerialNo") writes.push_back(call.args.at(1));
        return writes;
    }

    static std::string readFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::wstring panel(int part) const {
        wchar_t value[256]{};
        SendMessageW(form->Item(StatusBar1), SB_GETTEXTW, part, reinterpret_cast<LPARAM>(value));
        return value;
    }

    int serialReads() {
        int reads = 0;
        for (const auto& call : sim::calls()) reads += call.op == "GetSerialNo";
        return reads;
    }

    std::wstring flagOf(const fs::path& workbook, const std::string& serial) {
        return widen(serials::SerialSheet::read(narrow(workbook.wstring())).flagOf(serial).value_or("(none)"));
    }
};

TEST_F(SerialTest, PickingAWorkbookLoadsItsFirstFreeSerial) {
    // Cancel on first use changes nothing.
    dialogs.fileAnswers.push_back(std::nullopt);
    click(Button21);
    EXPECT_EQ(text(Edit5), L"");
    EXPECT_EQ(text(Edit2), L"");
    EXPECT_TRUE(dialogs.shown.empty());

    const fs::path five = pick("five.xls", "pick-five");
    EXPECT_EQ(text(Edit2), L"A005");
    EXPECT_TRUE(dialogs.shown.empty());

    // Cancel after a pick reconnects the same workbook and reloads its first free serial.
    form->SetText(Edit2, L"typed");
    dialogs.fileAnswers.push_back(std::nullopt);
    click(Button21);
    EXPECT_EQ(text(Edit5), five.wstring());
    EXPECT_EQ(text(Edit2), L"A005");

    pick("burned.xls", "pick-burned");
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{noneLeft});
    EXPECT_EQ(text(Edit2), L"");
}

TEST_F(SerialTest, AWorkbookThatCannotBeReadIsReportedAndKeepsTheField) {
    form->SetText(Edit2, L"keep");
    const fs::path bad = pick("nosheet.xls", "pick-nosheet");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], L"error: 工作簿“" + bad.wstring() + L"”中没有名为 sheet1 的工作表.");
    // The path field and the connection stay on the new workbook.
    EXPECT_EQ(text(Edit5), bad.wstring());
    EXPECT_EQ(text(Edit2), L"keep");
}

TEST_F(SerialTest, ReadingThePhonesSerial) {
    click(Button8);
    EXPECT_EQ(text(Label8), L"返回序列号失败!-1");
    SetSerialNo(0, "ABC123");
    click(Button8);
    EXPECT_EQ(text(Label8), L"当前话机序列号：ABC123");
    SetSerialNo(0, "\xBC\xD7-7");  // 甲-7 in the GBK code page
    click(Button8);
    EXPECT_EQ(text(Label8), L"当前话机序列号：甲-7");
    sim::setResult("GetSerialNo", -1);
    click(Button8);
    EXPECT_EQ(text(Label8), L"返回序列号失败!-1");
}

struct WriteCase {
    const char* name;
    const char* fixture;              // nullptr: no workbook picked
    std::wstring serial;              // typed into Edit2 after the pick
    int32_t libraryResult;            // what SetSerialNo answers
    std::vector<std::string> writes;  // texts passed to SetSerialNo, as logged
    std::vector<std::wstring> boxes;
    std::wstring edit2After;
    std::vector<std::string> burnedAfter;  // serials xlrd must find burned afterwards
};

TEST_F(SerialTest, WritingSerials) {
    const WriteCase cases[] = {
        {"free serial is written, marked, next loaded",
         "provision.xls",
         L"20002",
         0,
         {"\"20002\""},
         {successBox},
         L"DUP-3",
         {"20002"}},
        {"burned serial is not written", "provision.xls", L"20001", 0, {}, {burnedBox}, L"20002", {}},
        {"serial not in the workbook is written, nothing marked",
         "provision.xls",
         L"X-99",
         0,
         {"\"X-99\""},
         {successBox},
         L"20002",
         {}},
        {"library refuses", "provision.xls", L"20006", -1, {"\"20006\""}, {failureBox}, L"20006", {}},
        {"every row of a duplicate is marked",
         "provision.xls",
         L"DUP-3",
         0,
         {"\"DUP-3\""},
         {successBox},
         L"20002",
         {"DUP-3"}},
        {"a quote is just data", "provision.xls", L"Q\"4", 0, {"\"Q\\x224\""}, {successBox}, L"20002", {"Q\"4"}},
        {"Chinese serial in the ANSI code page",
         "provision.xls",
         L"甲-7",
         0,
         {"\"\\xBC\\xD7-7\""},
         {successBox},
         L"20002",
         {"甲-7"}},
        {"a free serial further down", "five.xls", L"A007", 0, {"\"A007\""}, {successBox}, L"A005", {"A007"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseName = std::string("write-") + std::to_string(&c - cases);
        const fs::path workbook = pick(c.fixture, caseName);
        form->SetText(Edit2, c.serial);
        dialogs.shown.clear();
        sim::clearLog();
        // A forced result replaces the operation: only a refusal is forced, a phone that takes
        // the serial holds it and reads it back.
        if (c.libraryResult != 0) sim::setResult("SetSerialNo", c.libraryResult);
        click(Button7);
        sim::clearResults();
        EXPECT_EQ(serialWrites(), c.writes);
        EXPECT_EQ(dialogs.shown, c.boxes);
        EXPECT_EQ(text(Edit2), c.edit2After);
        expectBurned(workbook, c.fixture, c.burnedAfter);
        EXPECT_FALSE(fs::exists(workbook.wstring() + L".lock"));
    }
    // The last free serial of a workbook: success, then nothing left.
    const fs::path five = pick("five.xls", "write-last");
    for (const wchar_t* serial : {L"A005", L"A007"}) {
        dialogs.shown.clear();
        EXPECT_EQ(text(Edit2), serial);
        click(Button7);
    }
    EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{successBox, noneLeft}));
    EXPECT_EQ(text(Edit2), L"");
    expectBurned(five, "five.xls", {"A005", "A007"});
}

TEST_F(SerialTest, AWriteCanBeFollowedInTheEventLog) {
    const TraceMark mark(*form);
    const fs::path workbook = pick("provision.xls", "traced");
    form->SetText(Edit2, L"20002");
    click(Button7);
    // Refused by the phone: the mark is taken back.
    form->SetText(Edit2, L"20006");
    sim::setResult("SetSerialNo", -1);
    click(Button7);
    sim::clearResults();
    expectBurned(workbook, "provision.xls", {"20002"});
    const auto lines = mark.fileLines();
    EXPECT_TRUE(holdInOrder(lines, {"◆ list picked " + narrow(workbook.wstring()), "◆ next free serial \"20002\"",
                                    "◆ serial claimed \"20002\": free", "◆ marked burned \"20002\"",
                                    "→ SetSerialNo(0, \"20002\") = 0", "◆ write outcome Written",
                                    "◆ next free serial \"DUP-3\"", "◆ serial claimed \"20006\": free",
                                    "◆ marked burned \"20006\"", "→ SetSerialNo(0, \"20006\") = -1",
                                    "◆ mark undone \"20006\"", "◆ write outcome PhoneRefused"}));
    EXPECT_EQ(mark.windowLines(), lines);
}

TEST_F(SerialTest, TheStatusBarCountsTheSerialsLeftAndThoseWritten) {
    const fs::path many = pick("many.xls", "left-many");
    EXPECT_EQ(panel(1), L"剩余序列号：12");
    EXPECT_EQ(panel(2), L"本次已写入：0");
    click(Button7);
    EXPECT_EQ(text(Label8), L"当前话机序列号：M01");  // read back after the write
    EXPECT_EQ(panel(1), L"剩余序列号：11");
    EXPECT_EQ(panel(2), L"本次已写入：1");
    click(Button7);
    EXPECT_EQ(text(Label8), L"当前话机序列号：M02");
    EXPECT_EQ(panel(1), L"剩余序列号：10，即将用完");
    EXPECT_EQ(panel(2), L"本次已写入：2");
    EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{successBox, successBox}));
    expectBurned(many, "many.xls", {"M01", "M02"});

    // A list with duplicates and an empty flag: each serial the list can still give counts once.
    pick("provision.xls", "left-provision");
    EXPECT_EQ(panel(1), L"剩余序列号：5，即将用完");
    EXPECT_EQ(panel(2), L"本次已写入：2");  // the session's, whichever list
    pick("burned.xls", "left-burned");
    EXPECT_EQ(panel(1), L"剩余序列号：0，即将用完");
}

// The phone refuses M01, and meanwhile another program saves a different list over the marked
// workbook: the undo is refused, and the count shows the list as it is now, not as it was.
TEST_F(SerialTest, AfterARefusalTheListKeptTheSerialsLeftAreCountedAgain) {
    const fs::path workbook = pick("many.xls", "left-refused");
    ASSERT_EQ(panel(1), L"剩余序列号：12");
    dialogs.shown.clear();
    sim::setResult("SetSerialNo", -1);
    sim::setDelay("SetSerialNo", 3000);
    std::thread otherProgram([&] {
        Sleep(500);  // the mark is in by now
        const fs::path saved = results / "left-refused.saving";
        fs::copy_file(fixtures / "provision.xls", saved, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(MoveFileExW(saved.c_str(), workbook.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
    });
    click(Button7);
    otherProgram.join();
    sim::clearResults();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0], failureBox);
    EXPECT_NE(dialogs.shown[1].find(L"在标记之后已被其他程序改写"), std::wstring::npos) << utf8(dialogs.shown[1]);
    EXPECT_EQ(panel(1), L"剩余序列号：5，即将用完");
    EXPECT_EQ(panel(2), L"本次已写入：0");
    expectBurned(workbook, "provision.xls", {});
}

TEST_F(SerialTest, APhoneThatDoesNotHoldWhatItTookIsReportedAndTheSerialStaysBurned) {
    const fs::path journal = widen(journal_file::pathOf(journal_file::defaultFolder(),
                                                        serials::journalFileName(journal_file::now())));
    std::error_code none;
    const std::uintmax_t journalBefore = fs::exists(journal) ? fs::file_size(journal, none) : 0;
    const fs::path workbook = pick("many.xls", "readback");
    dialogs.shown.clear();
    sim::clearLog();
    sim::setSerialMemory(2, false);  // keeps "M0" of "M01"
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{
                                 L"message: 序列号“M01”已写入话机，但从话机读回的是“M0”。"
                                 L"该序列号已标记为已烧录，不会再分配；请检查这台话机。"});
    EXPECT_EQ(text(Label8), L"当前话机序列号：M0");
    EXPECT_EQ(text(Edit2), L"M02");
    EXPECT_EQ(flagOf(workbook, "M01"), L"1");
    EXPECT_EQ(panel(1), L"剩余序列号：11");
    EXPECT_EQ(panel(2), L"本次已写入：0");
    // Once before the write, then five times, 200 ms apart.
    std::vector<double> reads;
    for (const auto& call : sim::calls())
        if (call.op == "GetSerialNo") reads.push_back(call.ms);
    ASSERT_EQ(reads.size(), 6u);
    for (std::size_t i = 2; i < reads.size(); ++i) EXPECT_TRUE(pausedFor(reads[i - 1], reads[i], 200));

    dialogs.shown.clear();
    sim::setSerialMemory(-1, true);
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{
                                 L"message: 序列号“M02”已写入话机，但未能从话机读回核对。"
                                 L"该序列号已标记为已烧录，不会再分配；请用“获取序列号”检查这台话机。"});
    EXPECT_EQ(text(Label8), L"返回序列号失败!-1");
    EXPECT_EQ(text(Edit2), L"M03");
    EXPECT_EQ(flagOf(workbook, "M02"), L"1");

    // Typed by hand and not in the list: nothing was marked, and the message does not say so.
    dialogs.shown.clear();
    sim::setSerialMemory(1, false);
    form->SetText(Edit2, L"X-1");
    click(Button7);
    EXPECT_EQ(dialogs.shown,
              std::vector<std::wstring>{L"message: 序列号“X-1”已写入话机，但从话机读回的是“X”。请检查这台话机。"});
    EXPECT_EQ(text(Edit2), L"M03");

    dialogs.shown.clear();
    sim::setSerialMemory(-1, false);
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{successBox});
    EXPECT_EQ(panel(2), L"本次已写入：1");
    expectBurned(workbook, "many.xls", {"M01", "M02", "M03"});

    // The journal of the day holds a line for each click, in order, before its message.
    std::ifstream file(journal, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(journalBefore));  // this run's lines
    std::vector<std::vector<std::string>> mine;
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            fields.push_back(line.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (fields.size() == 8 && fields[2] == narrow(workbook.wstring())) mine.push_back(fields);
    }
    ASSERT_EQ(mine.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"M01", "读回不符", "M0"}, {"M02", "未能读回", ""}, {"X-1", "读回不符", "X"}, {"M03", "成功", "M03"}};
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i][3], expected[i][0]);
        EXPECT_EQ(mine[i][4], expected[i][1]);
        EXPECT_EQ(mine[i][6], expected[i][2]);
        EXPECT_EQ(mine[i][7].back(), '\r');  // CR LF line ends
    }
    EXPECT_EQ(mine[0][5], "");   // a fresh phone holds none
    EXPECT_EQ(mine[1][5], "");   // nor does one that answers no read
    EXPECT_EQ(mine[3][5], "X");  // what the phone held before M03
    EXPECT_EQ(mine[3][7], "设置成功。\r");
}

TEST_F(SerialTest, TheSystemMenuOpensTheJournalsFolder) {
    HMENU menu = GetSystemMenu(form->Handle(), FALSE);
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t caption[64]{};
        GetMenuStringW(menu, i, caption, 64, MF_BYPOSITION);
        items.push_back(caption);
    }
    EXPECT_EQ(items.back(), L"打开记录文件夹");
}

TEST_F(SerialTest, SerialsAreJudgedByAllTheirRows) {
    // A text with a NUL is no serial and never offered; a serial with a burned row anywhere is
    // burned, whichever row comes first; a flag a hair above 1 is free; 16-digit numbers are
    // two serials, each shown as its own digits.
    const fs::path workbook = pick("judged.xls", "judged");
    EXPECT_EQ(text(Edit2), L"HAIR");
    sim::clearLog();
    dialogs.shown.clear();
    click(Button7);
    EXPECT_EQ(text(Edit2), L"1234567890123456");
    click(Button7);
    EXPECT_EQ(text(Edit2), L"LAST");
    for (const wchar_t* burned : {L"DUP-A", L"DUP-B", L"1234567890123457"}) {
        SCOPED_TRACE(utf8(burned));
        form->SetText(Edit2, burned);
        click(Button7);
        EXPECT_EQ(text(Edit2), L"LAST");
    }
    EXPECT_EQ(serialWrites(), (std::vector<std::string>{"\"HAIR\"", "\"1234567890123456\""}));
    EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{successBox, successBox, burnedBox, burnedBox, burnedBox}));
    expectBurned(workbook, "judged.xls", {"HAIR", "1234567890123456"});
}

TEST_F(SerialTest, EmptyFieldAsksForASerial) {
    pick("provision.xls", "empty-field");
    form->SetText(Edit2, L"");
    dialogs.shown.clear();
    sim::clearLog();
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{L"message: 请输入有效的序列号!"});
    EXPECT_EQ(GetFocus(), form->Item(Edit2));
    EXPECT_TRUE(sim::callLines().empty());
}

TEST_F(SerialTest, WithoutAnyWorkbookTheSerialIsWrittenUnchecked) {
    // Nothing picked and no file at the initial path e:\testA.xls.
    ASSERT_FALSE(fs::exists(L"e:\\testA.xls"));
    form->SetText(Edit2, L"N-1");
    click(Button7);
    sim::setResult("SetSerialNo", -1);
    click(Button7);
    EXPECT_EQ(serialWrites(), (std::vector<std::string>{"\"N-1\"", "\"N-1\""}));
    EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{successBox, failureBox}));
    EXPECT_EQ(text(Edit2), L"N-1");
}

TEST_F(SerialTest, AnUnusableWorkbookStopsTheWrite) {
    // A picked workbook that is gone, one locked by another console, one that is no workbook.
    const fs::path gone = pick("provision.xls", "unusable-gone");
    fs::remove(gone);
    form->SetText(Edit2, L"20002");
    dialogs.shown.clear();
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{L"error: 工作簿“" + gone.wstring() + L"”不存在."});

    const fs::path locked = pick("provision.xls", "unusable-locked");
    {
        serials::WorkbookLock otherConsole(narrow(locked.wstring()));
        dialogs.shown.clear();
        click(Button7);
    }
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{L"error: 工作簿“" + locked.wstring() +
                                                       L"”正被另一个控制台使用，请等它完成后再试."});
    expectBurned(locked, "provision.xls", {});

    const fs::path notBook = results / "unusable-csv.xls";
    std::ofstream(notBook) << "序列号,标志\n20002,0\n";
    dialogs.fileAnswers.push_back(notBook.wstring());
    click(Button21);
    form->SetText(Edit2, L"20002");
    dialogs.shown.clear();
    click(Button7);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].rfind(L"error: 工作簿“" + notBook.wstring() + L"”不是 Excel 工作簿", 0), 0u)
        << utf8(dialogs.shown[0]);
    EXPECT_TRUE(serialWrites().empty());
}

TEST_F(SerialTest, AWorkbookThatCannotTakeTheMarkStopsTheWriteBeforeThePhone) {
    struct Case {
        const char* name;
        std::function<std::function<void()>(const fs::path&)> hold;  // returns the release
        std::wstring cause;
    } cases[] = {
        {"read-only",
         [](const fs::path& p) {
             SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
             return std::function<void()>([p] { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); });
         },
         L"只读"},
        {"open in another program",
         [](const fs::path& p) {
             // As a spreadsheet program holds it: others may read, nobody else may write.
             HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
             return std::function<void()>([h] { CloseHandle(h); });
         },
         L"正被其他程序"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path workbook =
            pick("provision.xls", std::string("cannot-mark-") + (c.cause == L"只读" ? "ro" : "open"));
        form->SetText(Edit2, L"20006");
        dialogs.shown.clear();
        sim::clearLog();
        const auto release = c.hold(workbook);
        click(Button7);
        release();
        EXPECT_TRUE(serialWrites().empty());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].rfind(L"error: ", 0), 0u);
        EXPECT_NE(dialogs.shown[0].find(c.cause), std::wstring::npos) << utf8(dialogs.shown[0]);
        EXPECT_EQ(text(Edit2), L"20006");
        expectBurned(workbook, "provision.xls", {});
    }
}

// The serial is marked before the phone takes it, so whatever happens to the workbook meanwhile
// cannot free it for another phone: held by another program past the replace's patience, the
// serial is in the phone and burned; turned read-only before a refused write, the mark cannot be
// taken back and the serial is reported burned and in no phone.
TEST_F(SerialTest, TheWorkbookMeddledWithWhileThePhoneTakesTheSerialNeverFreesIt) {
    const struct {
        const char* name;
        int32_t libraryResult;
        std::function<std::function<void()>(const fs::path&)> meddle;  // returns the release
        std::wstring firstBox, reportHas;
        std::wstring edit2After;
    } cases[] = {
        {"held open by another program for longer than the replace waits", 0,
         [](const fs::path& p) {
             HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
             return std::function<void()>([h] { CloseHandle(h); });
         },
         successBox, L"", L"20002"},
        {"made read-only, then the phone refuses", -1,
         [](const fs::path& p) {
             SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
             return std::function<void()>([p] { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL); });
         },
         failureBox, L"已标记为已烧录，但话机拒绝了写入", L"20006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path workbook = pick("provision.xls", std::string("meddled-") + std::to_string(&c - cases));
        form->SetText(Edit2, L"20006");
        dialogs.shown.clear();
        sim::clearLog();
        if (c.libraryResult != 0) sim::setResult("SetSerialNo", c.libraryResult);
        sim::setDelay("SetSerialNo", 700);
        std::function<void()> release;
        std::thread meddler([&] {
            ASSERT_TRUE(waitUntil([&] { return !serialWrites().empty(); }));
            release = c.meddle(workbook);
        });
        click(Button7);
        meddler.join();
        release();
        sim::clearResults();
        EXPECT_EQ(serialWrites(), std::vector<std::string>{"\"20006\""});
        ASSERT_GE(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0], c.firstBox);
        if (c.reportHas.empty()) {
            EXPECT_EQ(dialogs.shown.size(), 1u);
        } else {
            ASSERT_EQ(dialogs.shown.size(), 2u);
            EXPECT_EQ(dialogs.shown[1].rfind(L"error: 序列号“20006”", 0), 0u) << utf8(dialogs.shown[1]);
            EXPECT_NE(dialogs.shown[1].find(c.reportHas), std::wstring::npos) << utf8(dialogs.shown[1]);
            EXPECT_NE(dialogs.shown[1].find(workbook.wstring()), std::wstring::npos);
        }
        EXPECT_EQ(text(Edit2), c.edit2After);
        EXPECT_EQ(flagOf(workbook, "20006"), L"1");
        expectBurned(workbook, "provision.xls", {"20006"});
    }
}

TEST_F(SerialTest, LoadingTheNextSerialThatFailsNeverWritesAgain) {
    // The workbook disappears while a message box is up: after the burned message, and after
    // the success message.
    for (auto [serial, firstBox, writes] : {std::tuple{L"20001", burnedBox, std::vector<std::string>{}},
                                            std::tuple{L"20002", successBox, std::vector<std::string>{"\"20002\""}}}) {
        const fs::path workbook = pick("provision.xls", "next-fails-" + utf8(serial));
        form->SetText(Edit2, serial);
        dialogs.shown.clear();
        sim::clearLog();
        dialogs.onMessage = [&] { fs::remove(workbook); };
        click(Button7);
        dialogs.onMessage = nullptr;
        EXPECT_EQ(serialWrites(), writes);
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0], firstBox);
        EXPECT_EQ(dialogs.shown[1], L"error: 工作簿“" + workbook.wstring() + L"”不存在.");
        EXPECT_EQ(text(Edit2), serial);
    }
}

// An .xlsx list, as openpyxl writes it, works as an .xls does: written and marked, a burned
// serial refused, a refused write leaving the file byte for byte as it was, and the last free
// serial followed by "none left".
TEST_F(SerialTest, AnXlsxListIsWrittenLikeAnXls) {
    const fs::path workbook = pick("provision.xlsx", "xlsx");
    ASSERT_EQ(text(Edit2), L"20002");
    const struct {
        const wchar_t* typed;  // nullptr: the offered serial
        int32_t libraryResult;
        std::wstring box;
        bool fileAsBefore;
    } steps[] = {
        {nullptr, 0, successBox, false}, {L"20001", 0, burnedBox, true},
        {nullptr, -1, failureBox, true},  // DUP-3, refused by the phone
        {nullptr, 0, successBox, false},  // DUP-3
        {nullptr, 0, successBox, false},  // Q"4
        {nullptr, 0, successBox, false},  // 20006
        {nullptr, 0, successBox, false},  // 甲-7, the last free one
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(utf8(step.typed ? step.typed : text(Edit2)));
        if (step.typed) form->SetText(Edit2, step.typed);
        const std::string before = readFile(workbook);
        dialogs.shown.clear();
        if (step.libraryResult != 0) sim::setResult("SetSerialNo", step.libraryResult);
        click(Button7);
        sim::clearResults();
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown[0], step.box);
        EXPECT_EQ(readFile(workbook) == before, step.fileAsBefore);
    }
    EXPECT_EQ(dialogs.shown, (std::vector<std::wstring>{successBox, noneLeft}));
    EXPECT_EQ(text(Edit2), L"");
    for (const char* serial : {"20001", "20002", "DUP-3", "Q\"4", "20006", "甲-7"})
        EXPECT_EQ(flagOf(workbook, serial), L"1");
}

TEST_F(SerialTest, SerialsThatCannotBeSentAreRefused) {
    // Under code page 1252 a Chinese serial cannot be sent; under 936 a Thai one cannot.
    const std::wstring unsendable = GetACP() == 1252 ? L"甲-7" : L"\u0e22-7";
    const fs::path workbook = pick("provision.xls", "refused");
    for (auto [serial, box] :
         {std::pair{std::wstring(255, L'9'), L"message: 序列号超过254个字节，未发送到话机。"},
          std::pair{unsendable, L"message: 序列号含有当前系统代码页无法表示的字符，未发送到话机。"}}) {
        form->SetText(Edit2, serial);
        dialogs.shown.clear();
        click(Button7);
        EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{box});
        EXPECT_EQ(text(Edit2), serial);
    }
    EXPECT_TRUE(serialWrites().empty());
    expectBurned(workbook, "provision.xls", {});
}

}  // namespace
