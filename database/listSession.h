// The database list's session: one connection with its table's shape and its statements,
// prepared once per connection, and the rule by which a step that failed is run again.
// Private to database/.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/databaseTexts.h"
#include "database/dsnFile.h"
#include "database/odbcCalls.h"
#include "database/odbcList.h"
#include "database/sqlDialects.h"
#include "database/tableShape.h"

namespace serials {

// Whether a statement failed because a bounded wait ran out: a lock held elsewhere, or its own run.
inline bool waitRanOut(const SqlDialect& dialect, const OdbcFailure& f) {
    return f.state() == dialect.busyState || f.state() == dialect.timedOutState;
}

struct DatabaseList::Session {
    DataSourceFile source;
    std::unique_ptr<OdbcConnection> owned;
    OdbcConnection& connection;
    const SqlDialect& dialect;
    std::uint64_t generation;
    std::optional<std::string> serverStarted;  // this run of the server, where the server says
    TableShape shape;
    // Prepared with the connection, not for each use: the server parses each once. The undo's
    // above all: a statement freed inside the undo's transaction costs the driver a round trip
    // before the COMMIT, one more place to lose the connection without a word.
    OdbcStatement firstFree, takeFirstFree, lockSerial, markSerial, restoreRows;
    std::optional<OdbcStatement> takeAndMark;  // where the dialect can

    Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d, std::uint64_t generation);
    bool busy(const OdbcFailure& f) const { return waitRanOut(dialect, f); }
};

// Runs one step on the session. A lock or a statement past its bound is a busy list: the
// transaction is rolled back and the click can be repeated. A connection that went away since
// the last step (a server restarted between two clicks) is made again once; any other failure
// drops the session and is reported.
//
// Running a step again is safe only because a failed step has changed nothing: every statement
// of it runs in the session's open transaction, which ends with the failure (a connection gone
// takes its transaction with it), and the one statement that could have taken effect before a
// failure, the COMMIT of a transaction that wrote, never fails out of a step: commit() settles
// it, asking the server where the reply was lost, and hands the step its outcome. So a mark, an
// undo, `take` or an import runs at most once to its end, whatever the network does; a claim, a
// count or the first free serial, run twice, only reads or locks twice (a take that marks in its
// claim marks only in its open transaction, which the failure ended).
template <typename Step>
auto DatabaseList::run(Step step) {
    const bool reused = session_ != nullptr;
    const auto failed = [&](const OdbcFailure& f) {
        if (session_ && session_->busy(f)) {
            session_->connection.rollback();
            throw SerialListError(texts::aboutDataSource(path_, texts::listBusy), ListFailure::Busy);
        }
        drop();
    };
    try {
        return step(session());
    } catch (const OdbcFailure& f) {
        failed(f);
        if (!reused) throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(f.what())));
    }
    try {
        return step(session());
    } catch (const OdbcFailure& f) {
        failed(f);
        throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(f.what())));
    }
}

}  // namespace serials
