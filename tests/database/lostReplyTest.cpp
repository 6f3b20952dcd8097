// Replies lost on the way back from the server, made on purpose through the fault proxy: the
// server has done what it was asked, and the station never hears it. Whatever the list does
// next, no serial may end up in two phones, and no message may say what did not happen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/odbcList.h"
#include "serials/writeSerial.h"
#include "tests/support/phoneMemory.h"
#include "tests/database/testDatabase.h"
#include "tests/faults/faultProxy.h"
#include "tests/support/testFiles.h"

namespace {

using serials::WriteOutcome;

struct LinePhone : PhoneMemory {
    bool accepts = true;
    std::function<void()> meanwhile;
    std::vector<std::string> taken;  // what the phone holds
    bool write(std::string_view serial) override {
        if (meanwhile) meanwhile();
        if (accepts) taken.emplace_back(serial);
        if (accepts) held = serial;
        return accepts;
    }
};

// A table on the test server reached directly and through a proxy that loses replies.
class LostReply : public ::testing::Test {
public:
    void make(const std::string& name, bool auditColumns) {
        table = testdb::freshSchema(admin(), "lost_" + name) + ".sheet1";
        admin().run("CREATE TABLE " + table + " (id serial PRIMARY KEY, \"序列号\" text, \"标志\" integer" +
                    (auditColumns ? ", \"烧录时间\" timestamp, \"工位\" text" : "") + ")");
        admin().run("INSERT INTO " + table + " (\"序列号\", \"标志\") VALUES ('S1', 0), ('S2', 0), ('S3', 0)");
        direct = folder.file(name + "-direct.dsn");
        proxied = folder.file(name + "-proxied.dsn");
        testfiles::writeFile(direct, testdb::dsnText(table));
        std::string text = testdb::dsnText(table);
        const std::string port = "PORT=" + testdb::env("BRASKLET_PG_PORT");
        text.replace(text.find(port), port.size(), "PORT=" + std::to_string(proxy.port()));
        testfiles::writeFile(proxied, text);
    }
    // Stopped at once, as a crash would stop it, and started again.
    void restartServer() {
        const std::string cluster = testdb::env("BRASKLET_PG_DIR"), scripts = SCRIPTS_DIR;
        ASSERT_EQ(std::system((scripts + "/pg-cluster.sh crash " + cluster).c_str()), 0);
        ASSERT_EQ(std::system((scripts + "/pg-cluster.sh resume " + cluster).c_str()), 0);
        restarted_ = true;
    }
    std::string flag(const std::string& serial) {
        return admin().column("SELECT \"标志\" FROM " + table + " WHERE \"序列号\" = '" + serial + "'").at(0);
    }

    // The test's own connection, made again after the server restarted.
    testdb::Admin& admin() {
        if (!admin_ || restarted_.exchange(false)) admin_.emplace();
        return *admin_;
    }
    std::optional<testdb::Admin> admin_;
    std::atomic<bool> restarted_{false};
    testfiles::TempFolder folder;
    faults::FaultProxy proxy{std::stoi(testdb::env("BRASKLET_PG_PORT"))};
    std::string table, direct, proxied;
};

// Station A's phone refuses S1 and A takes its mark back; the server commits the undo, but its
// answer is lost, and while A reconnects station B is offered S1, free again, and writes it.
// A must not then put S1 back a second time over B's mark: the next station would be given S1.
TEST_F(LostReply, AnUndoWhoseAnswerIsLostNeverFreesAnotherStationsMark) {
    const struct {
        const char* name;
        bool auditColumns;
        const char *stationA, *stationB;
    } cases[] = {
        {"one_name", true, "line-pc", "line-pc"},
        {"no_audit_two_names", false, "station-a", "station-b"},
        {"two_names", true, "station-a", "station-b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.name, c.auditColumns);
        serials::DatabaseList a(proxied, c.stationA), b(direct, c.stationB);
        LinePhone phoneA, phoneB;
        phoneA.accepts = false;
        std::optional<serials::WriteResult> writtenByB;
        phoneA.meanwhile = [&] {
            proxy.loseNextCommitReply();
            proxy.onConnect([&] {
                if (writtenByB) return;
                ASSERT_EQ(b.nextFree(), "S1");
                writtenByB = serials::writeSerial(b, phoneB, "S1");
            });
        };

        const serials::WriteResult byA = serials::writeSerial(a, phoneA, "S1");
        proxy.onConnect(nullptr);

        ASSERT_TRUE(writtenByB) << "A never reconnected";
        EXPECT_EQ(writtenByB->outcome, WriteOutcome::Written) << writtenByB->error;
        // The undo took effect: the phone refused it and the serial was free again, as A says.
        EXPECT_EQ(byA.outcome, WriteOutcome::PhoneRefused) << byA.error;
        EXPECT_EQ(phoneB.taken, std::vector<std::string>{"S1"});
        EXPECT_EQ(flag("S1"), "1") << "B's mark was put back";
        serials::DatabaseList next(direct, c.stationA);
        EXPECT_EQ(next.nextFree(), "S2");
        LinePhone phoneC;
        EXPECT_EQ(serials::writeSerial(next, phoneC, "S1").outcome, WriteOutcome::Burned);
        EXPECT_TRUE(phoneC.taken.empty());
    }
}

// Each COMMIT whose answer is lost is asked after instead of sent again: the list carries on
// with what the server did, and where the server cannot be asked, says that it cannot tell.
TEST_F(LostReply, ACommitWhoseAnswerIsLostIsAskedAfterNeverSentAgain) {
    const struct {
        const char* name;
        bool phoneAccepts;
        bool reachesServer;     // the COMMIT reaches the server, or the connection is cut before it
        bool serverOutOfReach;  // after the answer is lost, no new connection gets through
        bool serverRestarts;    // the server crashes and starts again before the list asks
        WriteOutcome outcome;
        std::vector<std::string> taken;
        const char* flagAfter;
        const char* errorHas;
    } cases[] = {
        {"mark_answered", true, true, false, false, WriteOutcome::Written, {"S1"}, "1", ""},
        {"mark_never_arrived",
         true,
         false,
         false,
         false,
         WriteOutcome::MarkFailed,
         {},
         "0",
         "序列号“S1”未能标记为已烧录"},
        // A crash may lose a transaction and give its id to another after the restart: the
        // server's word on that id is worth nothing then.
        {"mark_server_restarted",
         true,
         false,
         false,
         true,
         WriteOutcome::MarkFailed,
         {},
         "0",
         "无法确认序列号“S1”是否已标记为已烧录，没有写入话机"},
        // The server did commit, but the list cannot know it: nothing is sent, and the message
        // does not say that the serial was not marked.
        {"mark_unknown",
         true,
         true,
         true,
         false,
         WriteOutcome::MarkFailed,
         {},
         "1",
         "无法确认序列号“S1”是否已标记为已烧录，没有写入话机"},
        {"undo_answered", false, true, false, false, WriteOutcome::PhoneRefused, {}, "0", ""},
        {"undo_unknown", false, true, true, false, WriteOutcome::RefusedUncertain, {}, "0", "请勿手动改回它的标志"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.name, true);
        serials::DatabaseList list(proxied, "line-pc");
        ASSERT_EQ(list.stats().rows, 3u);  // connected: the next COMMIT and connection are the write's
        LinePhone phone;
        phone.accepts = c.phoneAccepts;
        const auto fault = [&] { c.reachesServer ? proxy.loseNextCommitReply() : proxy.cutBeforeNextCommit(); };
        if (c.phoneAccepts)
            fault();  // the mark's
        else
            phone.meanwhile = fault;  // the undo's
        proxy.refuseConnections(false);
        proxy.onConnect([&] {
            proxy.refuseConnections(c.serverOutOfReach);
            if (c.serverRestarts) restartServer();
        });

        const serials::WriteResult result = serials::writeSerial(list, phone, "S1");
        proxy.onConnect(nullptr);
        proxy.refuseConnections(false);

        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        EXPECT_NE(result.error.find(c.errorHas), std::string::npos) << result.error;
        EXPECT_EQ(phone.taken, c.taken);
        EXPECT_EQ(flag("S1"), c.flagAfter);
    }
}

// An import whose COMMIT's answer is lost has added its rows: it says so, and a retry would
// have said they were already there.
TEST_F(LostReply, AnImportWhoseAnswerIsLostReportsWhatTheServerDid) {
    make("import", true);
    admin().run("DELETE FROM " + table);
    serials::DatabaseList list(proxied, "line-pc");
    ASSERT_EQ(list.stats().rows, 0u);  // connected: the next COMMIT is the import's
    proxy.loseNextCommitReply();
    const std::vector<serials::SerialRow> rows = {{"N1", "0", serials::FlagState::Free},
                                                  {"N2", "1", serials::FlagState::Burned}};
    EXPECT_EQ(list.importRows(rows), 2u);
    EXPECT_EQ(admin().column("SELECT COUNT(*) FROM " + table), std::vector<std::string>{"2"});
    EXPECT_EQ(proxy.counts().lostCommitReplies, 1);
}

}  // namespace
