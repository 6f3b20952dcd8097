// Serial numbers from a database table in the real window: the .dsn picked in the file dialog,
// the console's odbc32.dll reaching the test server through the host's driver manager.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "tests/database/hostRequests.h"
#include "tests/database/testDatabase.h"
#include "tests/window/harness.h"

namespace fs = std::filesystem;

namespace {

// An unset variable leaves the zeroed buffer alone, so the path comes back empty.
fs::path resultsFolder() {
    wchar_t value[MAX_PATH]{};
    GetEnvironmentVariableW(L"BRASKLET_RESULTS", value, MAX_PATH);
    return value;
}

class DatabaseTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // PostgreSQL folds unquoted names to lower case, and the table name goes into the
        // statements unquoted. The cast to unsigned char matters too: tolower is undefined for
        // negative values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        table = testdb::freshSchema(admin, "window_" + name) + ".sheet1";
        admin.run("CREATE TABLE " + table +
                  " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer, \"烧录时间\" timestamp, \"工位\" text)");
        // D1 starts out burned, which makes D2 the first serial the window can offer. The doubled
        // quote is SQL's escape: the row holds D'4.
        admin.run("INSERT INTO " + table +
                  " (\"序列号\", \"标志\") VALUES ('D1', 1), ('D2', 0), ('D3', 0), ('D''4', 0), ('D5', 0)");
        fs::create_directories(resultsFolder());
    }

    // Binary mode keeps the line ends exactly as given. The stream is a temporary, closed at the
    // end of its statement, so the file is complete before the window opens it.
    fs::path dsn(const std::string& fileName, const std::string& text) {
        const fs::path path = resultsFolder() / fileName;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The answer has to be queued before the click, since a file dialog without one throws. The
    // path is expected in Edit5 for a bad data source too: the failing cases below also come
    // through here.
    void pick(const fs::path& path) {
        dialogs.fileAnswers.push_back(path.wstring());
        click(Button21);
        EXPECT_EQ(text(Edit5), path.wstring());
    }

    // The serial goes into the SQL literal as it is, so the caller doubles its quotes: D''4 finds
    // D'4. One entry comes back per matching row, and a null flag reads as NULL instead of
    // vanishing.
    std::vector<std::string> flags(const std::string& serial) {
        return admin.column("SELECT COALESCE(\"标志\"::text, 'NULL') FROM " + table + " WHERE \"序列号\" = '" + serial +
                            "' ORDER BY id");
    }

    std::wstring serialsLeft() const {
        wchar_t value[256]{};
        SendMessageW(form->Item(StatusBar1), SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(value));
        return value;
    }

    // The serial is the second argument of the logged call and carries the log's quotes, so D2
    // comes back as "D2" with the quotes in the string.
    std::vector<std::string> serialWrites() {
        std::vector<std::string> writes;
        for (const auto& call : sim::calls())
            if (call.op == "SetSerialNo") writes.push_back(call.args.at(1));
        return writes;
    }

    // Neither a password nor any part of a connection string ever reaches the event log.
    static void expectNoSecrets(const TraceMark& mark, const std::vector<std::string>& secrets) {
        const auto lines = mark.fileLines();
        EXPECT_FALSE(lines.empty());
        for (const auto& line : lines) {
            for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
            for (const char* key : {"PWD=", "Pwd=", "UID=", "Uid=", "SERVER=", "Server=", "DRIVER={"})
                EXPECT_EQ(line.find(key), std::string::npos) << line;
        }
        EXPECT_EQ(mark.windowLines(), lines);
    }

    testdb::Admin admin;
    std::string table;
};

TEST_F(DatabaseTest, PickingADataSourceAndWritingFromIt) {
    const TraceMark mark(*form);
    pick(dsn("line.dsn", testdb::dsnText(table)));
    EXPECT_EQ(text(Edit2), L"D2");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(serialsLeft(), L"剩余序列号：4，即将用完");  // D2, D3, D'4 and D5

    std::optional<testdb::Admin> otherStation;
    const struct {
        const char* name;
        std::wstring typed;  // empty: the offered serial
        std::function<void()> setUp;
        std::vector<std::string> writes;
        std::wstring box;
        std::wstring edit2After;
        std::string serial;
        std::vector<std::string> flagsAfter;
    } steps[] = {
        {"the offered serial is written, marked, the next one offered",
         L"",
         nullptr,
         {"\"D2\""},
         successBox,
         L"D3",
         "D2",
         {"1"}},
        {"a burned serial is refused", L"D1", nullptr, {}, burnedBox, L"D3", "D1", {"1"}},
        {"the phone refuses: the mark is taken back",
         L"",
         [] { sim::setResult("SetSerialNo", -1); },
         {"\"D3\""},
         failureBox,
         L"D3",
         "D3",
         {"0"}},
        {"another station holds the serial",
         L"",
         [&] {
             sim::clearResults();
             otherStation.emplace();
             serials::OdbcStatement(otherStation->connection(),
                                    "SELECT 1 FROM " + table + " WHERE \"序列号\" = 'D3' FOR UPDATE")
                 .execute();
         },
         {},
         L"error: 数据源文件“" + (resultsFolder() / "line.dsn").wstring() +
             L"”中的序列号“D3”正被另一个控制台使用，请等它完成后再试.",
         L"D3",
         "D3",
         {"0"}},
        {"a serial with a quote", L"D'4", [&] { otherStation.reset(); }, {"\"D'4\""}, successBox, L"D3", "D''4", {"1"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.setUp) s.setUp();
        if (!s.typed.empty()) form->SetText(Edit2, s.typed);
        dialogs.shown.clear();
        sim::clearLog();
        click(Button7);
        EXPECT_EQ(serialWrites(), s.writes);
        EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{s.box});
        EXPECT_EQ(text(Edit2), s.edit2After);
        EXPECT_EQ(flags(s.serial), s.flagsAfter);
    }
    EXPECT_EQ(serialsLeft(), L"剩余序列号：2，即将用完");  // D3 and D5
    // The audit columns of the serials marked.
    EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table + " WHERE \"工位\" <> '' AND \"烧录时间\" IS NOT NULL"),
              std::vector<std::string>{"2"});
    const std::string password = testdb::env("BRASKLET_PG_PASSWORD");
    expectNoSecrets(mark, password.empty() ? std::vector<std::string>{} : std::vector<std::string>{password});
}

TEST_F(DatabaseTest, ABadDataSourceIsReportedAndWritesNothing) {
    admin.run("CREATE TABLE " + table + "_bare (\"序列号\" text)");
    const TraceMark mark(*form);
    const struct {
        const char* file;
        std::string text;  // empty: no such file
        std::wstring cause;
    } cases[] = {
        {"missing.dsn", "", L"不存在"},
        {"driver.dsn", testdb::dsnText(table, "No Such Driver"), L"所指的 ODBC 驱动程序“No Such Driver”未安装"},
        {"password.dsn", testdb::dsnText(table, "PostgreSQL Unicode", "wrong-secret"), L"所指的数据库拒绝登录"},
        {"table.dsn", testdb::dsnText("nowhere.sheet1"), L"所指的数据库中没有表“nowhere.sheet1”"},
        {"column.dsn", testdb::dsnText(table + "_bare"), L"中没有“标志”列"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = c.text.empty() ? resultsFolder() / c.file : dsn(c.file, c.text);
        form->SetText(Edit2, L"keep");
        dialogs.shown.clear();
        pick(path);
        EXPECT_EQ(text(Edit2), L"keep");
        form->SetText(Edit2, L"D2");
        sim::clearLog();
        click(Button7);
        ASSERT_EQ(dialogs.shown.size(), 2u);
        for (const std::wstring& box : dialogs.shown) {
            EXPECT_EQ(box.rfind(L"error: 数据源文件“" + path.wstring() + L"”", 0), 0u) << utf8(box);
            EXPECT_NE(box.find(c.cause), std::wstring::npos) << utf8(box);
            EXPECT_EQ(box.find(L"wrong-secret"), std::wstring::npos) << utf8(box);
        }
        EXPECT_TRUE(serialWrites().empty());
    }
    EXPECT_EQ(flags("D2"), std::vector<std::string>{"0"});
    expectNoSecrets(mark, {"wrong-secret"});
}

// The serial is marked before the phone takes it: a server that stops meanwhile cannot free it.
TEST_F(DatabaseTest, TheServerStoppedWhileThePhoneIsWrittenLeavesTheSerialBurned) {
    const fs::path path = dsn("line.dsn", testdb::dsnText(table));
    pick(path);
    ASSERT_EQ(text(Edit2), L"D2");
    // The stop begins at 500 ms and the phone takes 4000, which leaves about 3.5 seconds for the
    // server to go down during the write.
    sim::setDelay("SetSerialNo", 4000);  // a slow phone: the server goes meanwhile
    // click() blocks this thread until the write is over, so the stop has to come from another
    // one.
    std::thread stopper([] {
        Sleep(500);
        testdb::stopServer(resultsFolder());
    });
    click(Button7);
    // Joined first, so that the resume cannot overtake the stop.
    stopper.join();
    testdb::resumeServer(resultsFolder());
    // In the phone; the next serial could not be read while the server was away.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0], successBox);
    EXPECT_EQ(dialogs.shown[1].rfind(L"error: 数据源文件“" + path.wstring() + L"”", 0), 0u) << utf8(dialogs.shown[1]);
    EXPECT_EQ(serialWrites(), std::vector<std::string>{"\"D2\""});
    // A new connection, because the fixture's admin was opened before the server stopped.
    testdb::Admin after;
    EXPECT_EQ(after.column("SELECT \"标志\" FROM " + table + " WHERE \"序列号\" = 'D2'"),
              std::vector<std::string>{"1"});
    // The window goes on with the server back: the next click connects afresh, and D2 is burned.
    sim::clearResults();
    sim::clearLog();
    dialogs.shown.clear();
    // Edit2 still holds D2, as no next serial could be read. This click finds it burned and moves
    // on to D3.
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{burnedBox});
    EXPECT_TRUE(serialWrites().empty());
    EXPECT_EQ(text(Edit2), L"D3");
}

// Maintenance holding the table: the click says the list is busy within the bound and sends nothing.
TEST_F(DatabaseTest, ATableLockedElsewhereIsReportedBusyAndWritesNothing) {
    // The short bound keeps the wait for the lock at half a second.
    const fs::path path = dsn("line.dsn", testdb::dsnText(table) + "LockTimeout=0.5\r\n");
    pick(path);
    ASSERT_EQ(text(Edit2), L"D2");
    testdb::Admin maintenance;
    // This mode conflicts with all other table locks, even that of a plain SELECT, and is held
    // until the rollback below.
    serials::OdbcStatement(maintenance.connection(), "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE").execute();
    sim::clearLog();
    dialogs.shown.clear();
    click(Button7);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].rfind(L"error: 数据源文件“" + path.wstring() + L"”所指的数据库表正忙", 0), 0u)
        << utf8(dialogs.shown[0]);
    EXPECT_TRUE(serialWrites().empty());
    // Frees the table. The same click then succeeds with D2, which shows that the busy attempt
    // neither marked nor replaced it.
    maintenance.connection().rollback();
    dialogs.shown.clear();
    click(Button7);
    EXPECT_EQ(dialogs.shown, std::vector<std::wstring>{successBox});
    EXPECT_EQ(serialWrites(), std::vector<std::string>{"\"D2\""});
}

}  // namespace
