// A serial list in a database table, through the same write protocol as the workbook: every
// outcome, the locks between stations, a station killed mid-write and a server gone while the
// phone is written. Runs against a real PostgreSQL server (scripts/with-database.sh).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

#include "database/dsnFile.h"
#include "database/odbcList.h"
#include "serials/writeSerial.h"
#include "tests/support/phoneMemory.h"
#include "tests/database/testDatabase.h"
#include "tests/support/testFiles.h"
#include "tests/support/toolRun.h"
#include "tests/support/xlsBuilder.h"

namespace {

using serials::WriteOutcome;

struct Phone : PhoneMemory {
    bool accepts = true;
    std::function<void()> meanwhile;  // done while the phone is being written: a slow phone
    std::vector<std::string> written;
    bool write(std::string_view serial) override {
        written.emplace_back(serial);
        if (meanwhile) meanwhile();
        if (accepts) held = serial;
        return accepts;
    }
};

// The same text as the last row of fillTable, where its quote is doubled. Spliced into a statement
// as it stands, the quote would end the literal and the rest would run as SQL.
const std::string kSqlLooking = "x'); DELETE FROM sheet1; --";

// The workbook test's rows as a table, plus serials that would break spliced SQL. S1 free; S2 no
// flag; S3 burned; S4 free, then burned further down; S5 burned, then free; S7 free.
void fillTable(testdb::Admin& admin, const std::string& table, bool auditColumns = false) {
    // The id column numbers the rows in the order of the VALUES list, so key order in these tests
    // is the order in which the serials stand below.
    admin.run("CREATE TABLE " + table + " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer" +
              (auditColumns ? ", \"烧录时间\" timestamp, \"工位\" text" : "") + ")");
    // Ten rows for eight serials, since S4 and S5 stand twice. Tests compare the row count with 10
    // and list flags in this order, so a row added or moved here changes their expected values.
    admin.run("INSERT INTO " + table +
              " (\"序列号\", \"标志\") VALUES ('S1', 0), ('S2', NULL), ('S3', 1), ('S4', 0), ('S5', 1), ('S4', 1), "
              "('S5', 0), ('S7', 0), ('Q''1', 0), ('x''); DELETE FROM sheet1; --', 0)");
}

class DatabaseList : public ::testing::Test {
public:
    // Also called by hand from EveryOutcomeOnATable, once per case, so it must be able to start
    // again from a schema that an earlier call has already filled.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The cast matters because tolower is undefined for a negative char.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string schema = freshSchema(admin, name);
        table = schema + ".sheet1";
        fillTable(admin, table, true);
        dsn = folder.file("line.dsn");
        testfiles::writeFile(dsn, testdb::dsnText(table));
    }
    // Ends every session of the list's database but the admin's: a server restarted, a cable pulled.
    void cutConnections() {
        // The admin's own backend is left out, or the statement would end the session that runs
        // it. The database name keeps the cut to this database, and sessions whose application
        // name begins with pg_ are spared.
        admin.run(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
            "AND datname = current_database() AND application_name NOT LIKE 'pg_%'");
    }
    // A trigger doing `action` before each row's update.
    void refuseUpdates(const std::string& action) {
        // The table name already carries its schema, so the function lands in the test's schema
        // too. In a BEFORE trigger an exception makes the update fail, while RETURN NULL skips the
        // row without an error, so the update reports 0 changed rows.
        admin.run("CREATE FUNCTION " + table + "_refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " + action +
                  "; END$$");
        admin.run("CREATE TRIGGER refuse BEFORE UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + table +
                  "_refuse()");
    }
    // One entry for each row of the serial, in id order: S4 gives 0 then 1. A serial without a row
    // gives an empty vector, and an empty flag appears as the text NULL.
    std::vector<std::string> flags(const std::string& serial) {
        std::string quoted;
        // Doubles each quote for the SQL literal, so Q'1 is looked up as 'Q''1'.
        for (char c : serial) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return admin.column("SELECT \"标志\" FROM " + table + " WHERE \"序列号\" = '" + quoted + "' ORDER BY id");
    }

    testdb::Admin admin;
    std::optional<testdb::Admin> holder;  // another station's session
    testfiles::TempFolder folder;
    std::string table, dsn;
};

TEST_F(DatabaseList, EveryOutcomeOnATable) {
    struct Case {
        const char* name;
        std::string serial;
        WriteOutcome outcome;
        bool sent;
        std::vector<std::string> flagsAfter;
        std::function<void(DatabaseList&, Phone&, std::optional<testdb::Admin>& holder)> setUp;
        std::string errorHas = {};
    };
    const Case cases[] = {
        {"free", "S1", WriteOutcome::Written, true, {"1"}, nullptr},
        {"burned", "S3", WriteOutcome::Burned, false, {"1"}, nullptr},
        {"free row, then a burned one", "S4", WriteOutcome::Burned, false, {"0", "1"}, nullptr},
        {"burned row, then a free one", "S5", WriteOutcome::Burned, false, {"1", "0"}, nullptr},
        {"not in the table", "X9", WriteOutcome::Written, true, {}, nullptr},
        {"no flag", "S2", WriteOutcome::Written, true, {"1"}, nullptr},
        {"a quote", "Q'1", WriteOutcome::Written, true, {"1"}, nullptr},
        {"SQL-looking text", kSqlLooking, WriteOutcome::Written, true, {"1"}, nullptr},
        {"not a serial", std::string("S1\0X", 4), WriteOutcome::NotASerial, false, {}, nullptr},
        {"the phone refuses: the mark is taken back",
         "S7",
         WriteOutcome::PhoneRefused,
         true,
         {"0"},
         [](DatabaseList&, Phone& phone, auto&) { phone.accepts = false; }},
        {"the phone refuses a serial with an empty flag: NULL again",
         "S2",
         WriteOutcome::PhoneRefused,
         true,
         {"NULL"},
         [](DatabaseList&, Phone& phone, auto&) { phone.accepts = false; }},
        {"another station holds the serial",
         "S7",
         WriteOutcome::ListUnusable,
         false,
         {"0"},
         [](DatabaseList& t, Phone&, auto& holder) {
             holder.emplace();
             serials::OdbcStatement(holder->connection(),
                                    "SELECT 1 FROM " + t.table + " WHERE \"序列号\" = 'S7' FOR UPDATE")
                 .execute();
         },
         "中的序列号“S7”正被另一个控制台使用"},
        // The mark is committed before the phone is written: a connection lost meanwhile
        // cannot free the serial.
        {"the connection is cut while the phone is written",
         "S7",
         WriteOutcome::Written,
         true,
         {"1"},
         [](DatabaseList& t, Phone& phone, auto&) { phone.meanwhile = [&t] { t.cutConnections(); }; }},
        {"the phone refuses after the connection was cut: taken back on a new one",
         "S7",
         WriteOutcome::PhoneRefused,
         true,
         {"0"},
         [](DatabaseList& t, Phone& phone, auto&) {
             phone.accepts = false;
             phone.meanwhile = [&t] { t.cutConnections(); };
         }},
        // Rewritten with the very values the mark wrote, as another station of the same name
        // marking it would: the row is not this mark's any more, whatever it holds.
        {"the phone refuses after the row was rewritten since the mark: left as it is, never to be freed",
         "S7",
         WriteOutcome::RefusedUncertain,
         true,
         {"1"},
         [](DatabaseList& t, Phone& phone, auto&) {
             phone.accepts = false;
             phone.meanwhile = [&t] {
                 t.admin.run("UPDATE " + t.table + " SET \"标志\" = 1, \"工位\" = \"工位\", \"烧录时间\" = \"烧录时间\" "
                             "WHERE \"序列号\" = 'S7'");
             };
         },
         "它可能已被其他工位分配并写入话机，请勿手动改回它的标志"},
        // Whatever refuses the mark refuses the write.
        {"a station column too narrow for the station's name",
         "S7",
         WriteOutcome::MarkFailed,
         false,
         {"0"},
         [](DatabaseList& t, Phone&, auto&) {
             t.admin.run("ALTER TABLE " + t.table + " ALTER COLUMN \"工位\" TYPE varchar(1)");
         },
         "序列号“S7”未能标记为已烧录"},
        {"a trigger that refuses the update",
         "S7",
         WriteOutcome::MarkFailed,
         false,
         {"0"},
         [](DatabaseList& t, Phone&, auto&) { t.refuseUpdates("RAISE EXCEPTION 'read only'"); },
         "read only"},
        {"a trigger that skips the update: the count tells",
         "S7",
         WriteOutcome::MarkFailed,
         false,
         {"0"},
         [](DatabaseList& t, Phone&, auto&) { t.refuseUpdates("RETURN NULL"); },
         "标记却改动了 0 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        serials::DatabaseList list(dsn);
        Phone phone;
        std::optional<testdb::Admin> holder;
        if (c.setUp) c.setUp(*this, phone, holder);

        const serials::WriteResult result = serials::writeSerial(list, phone, c.serial);
        holder.reset();

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(phone.written, c.sent ? std::vector<std::string>{c.serial} : std::vector<std::string>{});
        EXPECT_NE(result.error.find(c.errorHas), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find(testdb::env("BRASKLET_PG_PASSWORD")), std::string::npos) << result.error;
        if (c.serial.find('\0') == std::string::npos) {
            EXPECT_EQ(flags(c.serial), c.flagsAfter);
        }
        EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table), std::vector<std::string>{"10"});
        if (result.outcome == WriteOutcome::PhoneRefused) {  // the audit columns put back too
            EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table +
                                   " WHERE \"烧录时间\" IS NOT NULL OR \"工位\" IS NOT NULL"),
                      std::vector<std::string>{"0"});
        }
    }
}

// A take (the first free serial, for stations that write whatever comes next) locks, judges and
// marks as the console's claim does, whichever way the server lets it: the same serial, the
// same rows marked and put back, the same failures of the mark, and nothing marked by a take
// let go without its mark.
TEST_F(DatabaseList, ATakeMarksAndFailsAsTheConsolesClaimDoes) {
    struct Case {
        const char* name;
        std::function<void(DatabaseList&)> setUp;
        const char* taken;         // nullptr: no serial to take
        bool undo;                 // the phone refuses it: the mark is taken back
        std::string markErrorHas;  // empty: the mark takes
        std::vector<std::string> flagsAfter;
    };
    const Case cases[] = {
        {"the first free serial", nullptr, "S1", false, "", {"1"}},
        {"refused by the phone: put back as it was", nullptr, "S1", true, "", {"0"}},
        {"a serial on two free rows: both marked, both put back",
         [](DatabaseList& t) { t.admin.run("INSERT INTO " + t.table + " (\"序列号\", \"标志\") VALUES ('S1', 2)"); },
         "S1",
         true,
         "",
         {"0", "2"}},
        {"rows another station holds are left out",
         [](DatabaseList& t) {
             t.holder.emplace();
             serials::OdbcStatement(t.holder->connection(),
                                    "SELECT 1 FROM " + t.table + " WHERE \"序列号\" = 'S1' FOR UPDATE")
                 .execute();
         },
         "S7",
         false,
         "",
         {"1"}},
        // Taken in the serial's order then, where S1 comes first once Q'1 is gone.
        {"a table without a key",
         [](DatabaseList& t) {
             t.admin.run("ALTER TABLE " + t.table + " DROP COLUMN id");
             t.admin.run("DELETE FROM " + t.table + " WHERE \"序列号\" = 'Q''1'");
         },
         "S1",
         true,
         "",
         {"0"}},
        {"a trigger that refuses the update",
         [](DatabaseList& t) { t.refuseUpdates("RAISE EXCEPTION 'read only'"); },
         "S1",
         false,
         "序列号“S1”未能标记为已烧录",
         {"0"}},
        {"a trigger that skips the update: the count tells",
         [](DatabaseList& t) { t.refuseUpdates("RETURN NULL"); },
         "S1",
         false,
         "标记却改动了 0 行",
         {"0"}},
        {"a station column too narrow for the station's name",
         [](DatabaseList& t) { t.admin.run("ALTER TABLE " + t.table + " ALTER COLUMN \"工位\" TYPE varchar(1)"); },
         "S1",
         false,
         "序列号“S1”未能标记为已烧录",
         {"0"}},
        {"nothing left to take",
         [](DatabaseList& t) { t.admin.run("UPDATE " + t.table + " SET \"标志\" = 1"); },
         nullptr,
         false,
         "",
         {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.setUp) c.setUp(*this);
        serials::DatabaseList list(dsn, "line-pc");
        {
            // Let go without its mark: nothing changes, and the next take finds the same serial.
            std::string serial;
            const auto claim = list.claimFirstFree(serial);
            EXPECT_EQ(claim != nullptr, c.taken != nullptr);
            if (c.taken) EXPECT_EQ(serial, c.taken);
        }
        std::string serial;
        const auto claim = list.claimFirstFree(serial);
        ASSERT_EQ(claim != nullptr, c.taken != nullptr);
        const std::string about = c.taken ? c.taken : "S1";
        if (claim) {
            EXPECT_EQ(serial, c.taken);
            EXPECT_EQ(claim->status(), serials::SerialStatus::Free);
            try {
                claim->mark();
                EXPECT_TRUE(c.markErrorHas.empty()) << "marked";
                EXPECT_EQ(
                    admin.column("SELECT DISTINCT \"工位\" FROM " + table + " WHERE \"序列号\" = '" + about + "'"),
                    std::vector<std::string>{"line-pc"});
                if (c.undo) claim->undo();
            } catch (const serials::SerialListError& e) {
                EXPECT_NE(std::string(e.what()).find(c.markErrorHas), std::string::npos) << e.what();
                EXPECT_FALSE(c.markErrorHas.empty()) << e.what();
            }
        }
        holder.reset();
        // By value, not by key: one case has none.
        EXPECT_EQ(admin.column("SELECT \"标志\" FROM " + table + " WHERE \"序列号\" = '" + about + "' ORDER BY 1"),
                  c.flagsAfter);
        if (c.undo || !c.markErrorHas.empty()) {  // the audit columns as they were too
            EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table +
                                   " WHERE \"烧录时间\" IS NOT NULL OR \"工位\" IS NOT NULL"),
                      std::vector<std::string>{"0"});
        }
    }
}

TEST_F(DatabaseList, AMarkFillsTheAuditColumns) {
    serials::DatabaseList list(dsn);
    Phone phone;
    ASSERT_EQ(serials::writeSerial(list, phone, "S1").outcome, WriteOutcome::Written);
    // One byte is held back and the buffer starts zeroed, so the name stays terminated even if
    // gethostname cuts it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(admin.column("SELECT \"工位\" FROM " + table + " WHERE \"序列号\" = 'S1'"),
              std::vector<std::string>{host});
    // Compared with the server's own clock, in the server, so a clock or time zone that differs on
    // the test machine plays no part.
    EXPECT_EQ(admin.column("SELECT COUNT(*) FROM " + table + " WHERE \"烧录时间\" > now() - interval '1 minute'"),
              std::vector<std::string>{"1"});
}

TEST_F(DatabaseList, TheNextFreeSerialGoesInKeyOrderSkippingEverySerialWithABurnedRow) {
    serials::DatabaseList list(dsn);
    Phone phone;
    std::vector<std::string> offered;
    // Each offer is written and so marked before the next is asked for, which is what makes the
    // loop advance and end.
    while (auto next = list.nextFree()) {
        // The table has ten rows, so an eleventh offer must be a repeat. Without the bound, a mark
        // that did not stick would loop for ever.
        ASSERT_LT(offered.size(), 10u) << "offered again and again: " << *next;
        offered.push_back(*next);
        ASSERT_EQ(serials::writeSerial(list, phone, *next).outcome, WriteOutcome::Written) << *next;
    }
    // S2 is missing because an empty flag is not offered, though it can be written when asked for
    // by name. S4 and S5 are missing because one of their two rows is burned, whichever comes
    // first.
    EXPECT_EQ(offered, (std::vector<std::string>{"S1", "S7", "Q'1", kSqlLooking}));
    EXPECT_EQ(phone.written, offered);
}

// The serials left, as the status bar shows them: the distinct serials nextFree() can still give.
TEST_F(DatabaseList, TheSerialsLeftAreCountedByTheRuleTheNextFreeSerialFollows) {
    serials::DatabaseList station(dsn), other(dsn);
    EXPECT_EQ(station.freeCount(), 4u);  // S1, S7, Q'1 and the SQL-looking one
    admin.run("INSERT INTO " + table + " (\"序列号\", \"标志\") VALUES ('S7', 0), ('S7', 2), ('N1', NULL), ('N1', NULL)");
    EXPECT_EQ(station.freeCount(), 4u) << "a serial on several free rows counts once; empty flags not at all";
    // Rows another station holds while it writes them are still there to count, and the count
    // does not wait for them.
    const auto held = other.claim("S7");
    EXPECT_EQ(station.freeCount(), 4u);
    held->mark();
    EXPECT_EQ(station.freeCount(), 3u) << "a serial taken by another station meanwhile";
    Phone phone;
    for (int left = 3; left > 0; --left) {
        const auto next = station.nextFree();
        ASSERT_TRUE(next);
        ASSERT_EQ(serials::writeSerial(station, phone, *next).outcome, WriteOutcome::Written);
        EXPECT_EQ(station.freeCount(), std::size_t(left - 1)) << "after " << *next;
    }
    EXPECT_EQ(station.nextFree(), std::nullopt);
}

TEST_F(DatabaseList, KeyOrderIsThePrimaryKeyElseIdElseTheSerial) {
    // The second table has no primary key and spells its column ID in capitals, so the fallback to
    // id must ignore case. The third has neither, which leaves the serial itself as the order.
    const struct {
        const char* columns;
        bool keyed;
        const char* expected;
    } cases[] = {
        {"k integer PRIMARY KEY, \"序列号\" text, \"标志\" integer", true, "B"},
        {"\"ID\" integer, \"序列号\" text, \"标志\" integer", true, "B"},
        {"\"序列号\" text, \"标志\" integer", false, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        admin.run("DROP TABLE " + table);
        admin.run("CREATE TABLE " + table + " (" + c.columns + ")");
        // B comes first in key order, A in the serial's order.
        admin.run("INSERT INTO " + table +
                  (c.keyed ? " VALUES (2, 'A', 0), (1, 'B', 0)" : " VALUES ('B', 0), ('A', 0)"));
        // In the keyed tables B has key 1 although it is inserted second. In the last table B is
        // inserted first, so reading in insertion order would give B, not the expected A.
        EXPECT_EQ(serials::DatabaseList(dsn).nextFree(), c.expected);
    }
}

TEST_F(DatabaseList, ParallelStationsAreOfferedDifferentSerials) {
    serials::DatabaseList first(dsn), second(dsn);
    ASSERT_EQ(first.nextFree(), "S1");
    // Kept in a named variable so that the claim lasts to the end of the test; a temporary would
    // be gone before the second station asks.
    const auto held = first.claim("S1");  // the first station is writing S1
    // S1 is held, S2 has an empty flag, and S3, S4 and S5 each have a burned row, so S7 is the
    // next one left.
    EXPECT_EQ(second.nextFree(), "S7");
    // The other station's offer held nothing: the first can still take S7 itself.
    EXPECT_EQ(second.nextFree(), "S7");
}

// A station killed while its phone takes a serial: the serial stays burned (it may be in that
// phone), and no other station is ever offered it.
TEST_F(DatabaseList, AStationKilledMidWriteLeavesTheSerialBurned) {
    // The pipe tells the parent when the child is in the middle of its write. The child sends one
    // byte from inside the phone's write, and the parent's read blocks until it comes, so no sleep
    // is needed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Opened after the fork, so the child has a database connection of its own. The admin
        // connection inherited from the fixture is left alone here, since two processes on one
        // connection would mix their traffic.
        serials::DatabaseList list(dsn);
        Phone phone;
        phone.meanwhile = [&] {
            (void)!write(ready[1], "x", 1);
            pause();  // killed here, with the serial marked and the phone being written
        };
        serials::writeSerial(list, phone, "S1");
        // Reached only if the pause returns. Leaving by _exit skips the destructors and exit
        // handlers of the copied test process, which would otherwise act on the inherited admin
        // connection.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    serials::DatabaseList other(dsn);
    Phone phone;
    // Checked while the child is still alive: the mark is already committed, so another station
    // sees S1 as burned and need not wait for a lock.
    EXPECT_EQ(other.nextFree(), "S7");
    EXPECT_EQ(serials::writeSerial(other, phone, "S1").outcome, WriteOutcome::Burned);
    // SIGKILL cannot be caught, so the child gets no chance to take its mark back or close its
    // connection in order.
    kill(child, SIGKILL);
    // Waits until the child is really gone, so the checks below see the state after its death and
    // no zombie is left behind.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(flags("S1"), std::vector<std::string>{"1"});
    EXPECT_EQ(other.nextFree(), "S7");
    EXPECT_EQ(serials::writeSerial(other, phone, "S1").outcome, WriteOutcome::Burned);
    EXPECT_TRUE(phone.written.empty());
}

// The server stopped while the phone takes a serial: the serial was marked before, so it stays
// burned and is never offered again, whether the phone took it or refused it.
TEST_F(DatabaseList, TheServerStoppedWhileThePhoneIsWrittenLeavesTheSerialBurned) {
    const std::string cluster = testdb::env("BRASKLET_PG_DIR"), scripts = SCRIPTS_DIR;
    for (const bool accepts : {true, false}) {
        SCOPED_TRACE(accepts ? "the phone takes it" : "the phone refuses it");
        // The first pass leaves S1 burned for good, so the second pass needs another free serial.
        const std::string serial = accepts ? "S1" : "S7";
        serials::DatabaseList list(dsn);
        Phone phone;
        phone.accepts = accepts;
        // A failed ASSERT leaves only this lambda, so the write goes on and the checks after it
        // still run.
        phone.meanwhile = [&] { ASSERT_EQ(std::system((scripts + "/pg-cluster.sh stop " + cluster).c_str()), 0); };
        const serials::WriteResult result = serials::writeSerial(list, phone, serial);
        // Started again before the outcome is checked, because the queries below and the tests
        // that follow need a running server.
        ASSERT_EQ(std::system((scripts + "/pg-cluster.sh resume " + cluster).c_str()), 0);
        // An accepted serial needs nothing more from the database once it is marked. A refused one
        // needs the mark taken back, which fails without a server, so the result must say that the
        // mark remains.
        EXPECT_EQ(result.outcome, accepts ? WriteOutcome::Written : WriteOutcome::RefusedMarked);
        if (!accepts) {
            EXPECT_NE(result.error.find("序列号“S7”已标记为已烧录，但话机拒绝了写入，标记未能撤销"), std::string::npos)
                << result.error;
        }
        // The fixture's admin session ended with the server, so the check opens a new one.
        testdb::Admin after;
        EXPECT_EQ(after.column("SELECT \"标志\" FROM " + table + " WHERE \"序列号\" = '" + serial + "'"),
                  std::vector<std::string>{"1"});
        // Without this, a serial wrongly let through below would stop the server a second time.
        phone.meanwhile = nullptr;
        // The same list object is used on purpose: it must find its way back to the restarted
        // server by itself.
        EXPECT_NE(list.nextFree(), serial);
        EXPECT_EQ(serials::writeSerial(list, phone, serial).outcome, WriteOutcome::Burned);
        // Still one entry: the second attempt was turned away before the phone.
        EXPECT_EQ(phone.written, std::vector<std::string>{serial});
    }
}

// The flag is judged by its value wherever it is judged: 1.0 in a numeric column is burned to the
// claim, to `next` and to `stats`, and a mark stores a value that is burned again.
TEST_F(DatabaseList, FlagsAreJudgedByValue) {
    admin.run("DROP TABLE " + table);
    // The char(8) column pads N2 with spaces, and numeric(3,1) hands the flag back as 1.0, so
    // comparing either as plain text with N2 or 1 would fail.
    admin.run("CREATE TABLE " + table + " (id serial PRIMARY KEY, \"序列号\" char(8), \"标志\" numeric(3,1))");
    admin.run("INSERT INTO " + table +
              " (\"序列号\", \"标志\") VALUES ('N1', 1.0), ('N2', 0.0), ('N3', 1.5), ('N4', 0)");
    serials::DatabaseList list(dsn);
    Phone phone;
    EXPECT_EQ(list.nextFree(), "N2");  // padded to 8 in the table, without its padding here
    EXPECT_EQ(serials::writeSerial(list, phone, "N1").outcome, WriteOutcome::Burned);
    // Only N1 counts: 1.5 is not equal to 1, so N3 is not burned.
    EXPECT_EQ(list.stats().burned, 1u);
    EXPECT_EQ(serials::writeSerial(list, phone, "N2").outcome, WriteOutcome::Written);
    EXPECT_EQ(serials::writeSerial(list, phone, "N2").outcome, WriteOutcome::Burned);
    phone.accepts = false;
    // N3 can be claimed with its 1.5, is marked, and is then refused by the phone. The undo must
    // restore the old value 1.5 and not a plain 0, as the column check below shows.
    const serials::WriteResult refused = serials::writeSerial(list, phone, "N3");
    EXPECT_EQ(refused.outcome, WriteOutcome::PhoneRefused) << refused.error;
    EXPECT_EQ(list.nextFree(), "N3");
    // N2 holds the mark, stored as 1.0. N4 went in as 0 and reads 0.0 because the column keeps one
    // decimal.
    EXPECT_EQ(admin.column("SELECT \"标志\" FROM " + table + " ORDER BY id"),
              (std::vector<std::string>{"1.0", "1.0", "1.5", "0.0"}));
    EXPECT_EQ(phone.written, (std::vector<std::string>{"N2", "N3"}));
}

TEST_F(DatabaseList, AFlagColumnThatCannotHoldTheNumberOneIsRefusedAtThePick) {
    // numeric(2,2) is a number type but has both its digits after the point, so its largest value
    // is 0.99 and a 1 would overflow. Looking for a numeric type is therefore not enough.
    for (const char* type : {"text", "boolean", "date", "numeric(2,2)"}) {
        SCOPED_TRACE(type);
        admin.run("DROP TABLE IF EXISTS " + table);
        admin.run("CREATE TABLE " + table + " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" " + type + ")");
        serials::DatabaseList list(dsn);
        try {
            // The error must come from the pick itself, before a serial is offered that could not
            // be marked later.
            list.nextFree();
            ADD_FAILURE() << "no error";
        } catch (const serials::SerialListError& e) {
            EXPECT_NE(std::string(e.what()).find("“标志”列的类型不能存放数字 1"), std::string::npos) << e.what();
        }
    }
}

// Another session holding the table (maintenance: ALTER TABLE, VACUUM FULL, LOCK TABLE) makes the
// list busy within the bound: every step says so, nothing is written, and it works again after.
TEST_F(DatabaseList, ATableLockedElsewhereIsABusyListWithinTheBound) {
    testfiles::writeFile(dsn, testdb::dsnText(table) + "LockTimeout=0.5\r\n");
    serials::DatabaseList list(dsn), fresh(dsn);  // connected before the lock, and after it
    ASSERT_EQ(list.nextFree(), "S1");
    testdb::Admin maintenance;
    serials::OdbcStatement(maintenance.connection(), "LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE").execute();
    Phone phone;
    const std::string busy = "所指的数据库表正忙";
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"next", [&] { list.nextFree(); }},
        {"status", [&] { list.claim("S1"); }},
        {"stats", [&] { list.stats(); }},
        {"take",
         [&] {
             std::string serial;
             list.claimFirstFree(serial);
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        try {
            step();
            ADD_FAILURE() << "no error";
        } catch (const serials::SerialListError& e) {
            EXPECT_NE(std::string(e.what()).find(busy), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("数据源文件“" + dsn + "”"), std::string::npos) << e.what();
        }
    }
    for (serials::DatabaseList* station : {&list, &fresh}) {
        const serials::WriteResult result = serials::writeSerial(*station, phone, "S1");
        EXPECT_EQ(result.outcome, WriteOutcome::ListUnusable);
        EXPECT_EQ(result.failure, serials::ListFailure::Busy);
        EXPECT_NE(result.error.find(busy), std::string::npos) << result.error;
    }
    EXPECT_TRUE(phone.written.empty());
    // serialbook the same: exit 2 and the busy text, and its mark names no phone.
    for (const std::string& args : {"next " + dsn, "take " + dsn, "mark " + dsn + " S1"}) {
        const testfiles::ToolRun r = testfiles::serialbook(args, folder);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find(busy), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.err.find("话机"), std::string::npos) << args << ": " << r.err;
    }
    maintenance.connection().rollback();
    EXPECT_EQ(flags("S1"), std::vector<std::string>{"0"});
    EXPECT_EQ(serials::writeSerial(list, phone, "S1").outcome, WriteOutcome::Written);
}

TEST_F(DatabaseList, ImportKeepsEachRowsJudgement) {
    // Emptied so that the flags read at the end are those of the imported rows alone.
    admin.run("TRUNCATE " + table);
    // Text flags the workbook judges free, a burned one, an empty one; then the numbers 0, 2 and 1.
    const std::string textFlags[] = {"01", "0001", "1-", "-", "abc", "1", ""};
    std::vector<xlsb::Row> rows;
    int r = 1;
    for (const std::string& flag : textFlags) {
        std::vector<std::string> cells{xlsb::label(r, 0, "T" + std::to_string(r))};
        // An empty flag gets no cell at all, which is how a workbook row without a flag looks; the
        // import must turn it into NULL and not 0.
        if (!flag.empty()) cells.push_back(xlsb::label(r, 1, flag));
        rows.push_back({r, cells});
        ++r;
    }
    // The row number runs on from the text flags, so these become T8, T9 and T10.
    for (const double n : {0.0, 2.0, 1.0}) {
        rows.push_back({r, {xlsb::label(r, 0, "T" + std::to_string(r)), xlsb::number(r, 1, n)}});
        ++r;
    }
    const std::string book = folder.file("flags.xls");
    testfiles::writeFile(book, xlsb::xls(xlsb::serialList(rows)));
    const testfiles::ToolRun run = testfiles::serialbook("import " + book + " " + dsn, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    // Of the texts only an exact 1 is burned: T1 to T5 become 0, even 01 and 0001, which a numeric
    // conversion would have turned into 1. T6 is 1 and T7 is NULL, while the number cells keep
    // their values 0, 2 and 1.
    EXPECT_EQ(admin.column("SELECT COALESCE(\"标志\"::text, 'NULL') FROM " + table + " ORDER BY id"),
              (std::vector<std::string>{"0", "0", "0", "0", "0", "1", "NULL", "0", "2", "1"}));
}

// No value of a .dsn adds a key to the connection string, and no message shows the password.
TEST(DataSourceFile, NoValueAddsAKeyAndNoMessageShowsThePassword) {
    // Inside braces a closing brace is written twice. {a}}b} is thus one complete value and passes
    // unchanged, while {a};UID=root;{b} closes after a, so the whole text is braced again with
    // each closing brace doubled and UID stays part of the password.
    const struct {
        const char* name;
        std::string text;
        std::string connection;  // empty: refused
        std::string errorHas = {};
    } cases[] = {
        {"a value braced already", "[ODBC]\nDRIVER={x}\nPWD={a}}b}\n", "DRIVER={x};PWD={a}}b};"},
        {"a value that only looks braced", "[ODBC]\nDRIVER=x\nPWD={a};UID=root;{b}\n",
         "DRIVER=x;PWD={{a}};UID=root;{b}}};"},
        {"a driver that is a whole connection string", "[ODBC]\nDRIVER={PostgreSQL Unicode};SERVER=db;PWD=hunter2\n",
         "", "DRIVER= 项不是 ODBC 驱动程序的名称"},
        {"a connection string past ODBC's length",
         "[ODBC]\nDRIVER=x\nPWD=hunter2\nSERVER=" + std::string(1100, 'a') + "\n", "", "超过 1024 个字符"},
        {"a bound that is no number of seconds", "[ODBC]\nDRIVER=x\n[Brasklet]\nLockTimeout=soon\n", "",
         "LockTimeout=soon 不是有效的秒数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const std::string connection = serials::parseDataSourceFile(c.text, "f.dsn").connectionString();
            // A case meant to be refused also fails here if nothing is thrown, because its
            // expected text is empty and the built string is not.
            EXPECT_EQ(connection, c.connection);
        } catch (const serials::SerialListError& e) {
            EXPECT_TRUE(c.connection.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.errorHas), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
}

TEST(DataSourceFile, APasswordIsMaskedWhereItStandsAndNowhereElse) {
    // A secret is masked only where it stands alone: the one-letter p is hidden after PWD= but not
    // inside port, and s3cret is left alone inside s3cretary. Secrets that begin or end with
    // punctuation, such as -x-, must be found too, so a plain word boundary would not do.
    const struct {
        std::string secret, message, masked;
    } cases[] = {
        {"p", "connection to server at \"127.0.0.1\", port 56999 failed: timeout expired",
         "connection to server at \"127.0.0.1\", port 56999 failed: timeout expired"},
        {"p", "PWD=p; password p rejected", "PWD=***; password *** rejected"},
        {"s3cret", "bad password \"s3cret\" for s3cretary", "bad password \"***\" for s3cretary"},
        {"密码", "口令“密码”错误", "口令“***”错误"},
        {"a;b}", "PWD=a;b} or so", "PWD=*** or so"},
        {"-x-", "pwd=-x-;", "pwd=***;"},
    };
    for (const auto& c : cases) EXPECT_EQ(serials::maskSecrets(c.message, {c.secret}), c.masked) << c.message;
    // As a connection string carries it, braced.
    const auto file = serials::parseDataSourceFile("[ODBC]\nDRIVER=x\nPWD=a;b}\n", "f.dsn");
    // The connection string holds the password a;b} as {a;b}}}, a different text from the one in
    // the file. The secrets must cover this form as well, braces included.
    EXPECT_EQ(serials::maskSecrets("bad: " + file.connectionString(), file.secrets()), "bad: DRIVER=x;PWD=***;");
}

TEST_F(DatabaseList, ABadDataSourceIsAClearErrorAndChangesNothing) {
    const struct {
        const char* name;
        std::string text;  // empty: no file at all
        std::string errorHas;
    } cases[] = {
        {"missing file", "", "”不存在"},
        {"no [ODBC] section", "DRIVER=PostgreSQL Unicode\r\n", "中没有 [ODBC] 节"},
        {"unknown driver", testdb::dsnText(table, "No Such Driver"), "所指的 ODBC 驱动程序“No Such Driver”未安装"},
        {"wrong password", testdb::dsnText(table, "PostgreSQL Unicode", "wrong-secret"), "拒绝登录"},
        {"no table", testdb::dsnText("nowhere.sheet1"), "所指的数据库中没有表“nowhere.sheet1”"},
        {"a missing column", testdb::dsnText(table + "_bare"), "中没有“标志”列"},
    };
    // Has the serial column but no flag column, so the last case gets past the login and the table
    // lookup and fails only on the column.
    admin.run("CREATE TABLE " + table + "_bare (\"序列号\" text)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".dsn");
        if (!c.text.empty()) testfiles::writeFile(path, c.text);
        // Constructing the list on a bad source does not throw; the error shows at the first use.
        serials::DatabaseList list(path);
        Phone phone;
        const serials::WriteResult result = serials::writeSerial(list, phone, "S1");
        EXPECT_EQ(result.outcome, WriteOutcome::ListUnusable);
        EXPECT_TRUE(phone.written.empty());
        EXPECT_NE(result.error.find("数据源文件“" + path + "”"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.errorHas), std::string::npos) << result.error;
        // Neither the password tried in this case nor the real one may appear, whichever step
        // failed.
        EXPECT_EQ(result.error.find("wrong-secret"), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find(testdb::env("BRASKLET_PG_PASSWORD")), std::string::npos) << result.error;
        try {
            // The same fault reaches callers in two ways: writeSerial reports it as an outcome,
            // while nextFree throws.
            list.nextFree();
            ADD_FAILURE() << "no error";
        } catch (const serials::SerialListError& e) {
            EXPECT_NE(std::string(e.what()).find(c.errorHas), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(flags("S1"), std::vector<std::string>{"0"});
}

TEST(DataSourceFile, ReadAsTheAdministratorWritesIt) {
    // PWD=a;b}c must be braced, and its closing brace doubled, or the semicolon would end the
    // value. The DSN key is dropped from the connection string, and the table is sheet1 unless the
    // file names one. The UTF-16 text needs its length of 32: a 2-byte mark and 15 characters of 2
    // bytes each, nulls included.
    const struct {
        const char* name;
        std::string bytes;
        std::string connection;
        std::string table;
    } cases[] = {
        {"plain", "[ODBC]\r\nDRIVER=PostgreSQL Unicode\r\nSERVER=db1\r\nPWD=a;b}c\r\n",
         "DRIVER={PostgreSQL Unicode};SERVER=db1;PWD={a;b}}c};", "sheet1"},
        {"a table named, other sections and comments",
         "; made by hand\n[Brasklet]\nTable=line2\n[ODBC]\nDRIVER={PostgreSQL Unicode}\nDSN=old\n",
         "DRIVER={PostgreSQL Unicode};", "line2"},
        {"UTF-16 with a byte order mark", std::string("\xFF\xFE[\0O\0D\0B\0C\0]\0\n\0D\0R\0I\0V\0E\0R\0=\0x\0", 32),
         "DRIVER=x;", "sheet1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const serials::DataSourceFile file = serials::parseDataSourceFile(c.bytes, "f.dsn");
        EXPECT_EQ(file.connectionString(), c.connection);
        EXPECT_EQ(file.table, c.table);
    }
    // The ending is compared without regard to case, and only at the end: dsn.xls has the letters
    // in its name but is a workbook.
    EXPECT_TRUE(serials::isDataSourceFile("C:\\line\\A.DSN"));
    EXPECT_FALSE(serials::isDataSourceFile("C:\\line\\dsn.xls"));
}

}  // namespace

namespace {

using testfiles::serialbook;
using testfiles::ToolRun;

TEST_F(DatabaseList, SerialbookTakesADataSourceWhereverItTakesAWorkbook) {
    // Four rows that cover a free, a burned and an empty flag and a quote in a serial. S1 also
    // stands in the filled table, which makes the import into that table a conflict.
    const std::string book = folder.file("list.xls");
    testfiles::writeFile(book, xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "W1"), xlsb::number(1, 1, 0)}},
                                                           {2, {xlsb::label(2, 0, "W2"), xlsb::number(2, 1, 1)}},
                                                           {3, {xlsb::label(3, 0, "W'3")}},
                                                           {4, {xlsb::label(4, 0, "S1"), xlsb::number(4, 1, 0)}}})));
    const std::string empty = table + "_empty";
    admin.run("CREATE TABLE " + empty + " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer)");
    const std::string into = folder.file("empty.dsn");
    testfiles::writeFile(into, testdb::dsnText(empty));
    admin.run("CREATE TABLE " + table + "_latin (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer)");
    const std::string latin = folder.file("line\xE9.dsn");  // Latin-1, not UTF-8
    testfiles::writeFile(latin, testdb::dsnText(table + "_latin"));
    // The cases run in order on the same tables, so later ones rely on earlier ones: W1 is
    // imported, offered by next, burned by take and then read back as 1. Exit code 1 stands for a
    // plain no, such as an unknown or burned serial, and 2 for an error. The stats count rows, not
    // serials: S4 and S5 each add one free and one burned row, giving 6 free and 3 burned.
    const struct {
        std::string args;
        int code;
        std::string out, errHas;
    } cases[] = {
        {"next " + dsn, 0, "S1\n", ""},
        {"flag " + dsn + " S4", 0, "0\n", ""},
        {"flag " + dsn + " S2", 0, "\n", ""},
        {"flag " + dsn + " X9", 1, "", ""},
        {"stats " + dsn, 0, "rows: 10\nfree: 6\nburned: 3\nempty: 1\nnot serials: 0\n", ""},
        {"mark " + dsn + " \"Q'1\"", 0, "1\n", ""},
        {"mark " + dsn + " S3", 1, "", ""},  // burned already: not marked again
        {"mark " + dsn + " X9", 1, "", ""},
        {"import " + book + " " + dsn, 2, "", "中已有工作簿中的 1 个序列号（S1）"},
        {"import " + book + " " + into, 0, "4\n", ""},
        {"stats " + into, 0, "rows: 4\nfree: 2\nburned: 1\nempty: 1\nnot serials: 0\n", ""},
        {"next " + into, 0, "W1\n", ""},
        {"import " + book + " " + into, 2, "", "中已有工作簿中的 4 个序列号"},
        {"take " + into, 0, "W1\n", ""},
        {"flag " + into + " W1", 0, "1\n", ""},
        {"next " + folder.file("none.dsn"), 2, "", "”不存在"},
        // A data source's name is a path, not a serial: any bytes the system allows.
        {"import " + book + " " + latin, 0, "4\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = serialbook(c.args, folder);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
    // Four rows, so the refused second import added nothing, and only W1 changed, through take.
    // COALESCE is needed because joining a text with NULL gives NULL, which would hide the serial
    // W'3.
    EXPECT_EQ(admin.column("SELECT \"序列号\" || ':' || COALESCE(\"标志\"::text, '') FROM " + empty + " ORDER BY id"),
              (std::vector<std::string>{"W1:1", "W2:1", "W'3:", "S1:0"}));
}

}  // namespace
