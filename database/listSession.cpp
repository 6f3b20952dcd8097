#include "database/listSession.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

#include "database/listSql.h"

namespace serials {
namespace {

// The driver's failure to connect, worded for the operator.
std::string connectFailure(const OdbcFailure& f, const DataSourceFile& source) {
    // unixODBC takes an unknown driver's name for a library's file name and cannot open it.
    if (f.state() == "IM002" || f.state() == "IM003" ||
        std::string_view(f.what()).find("Can't open lib") != std::string_view::npos)
        return texts::driverMissing(source.value("driver"));
    if (f.state() == "28P01" || f.state() == "28000" ||
        std::string_view(f.what()).find("password") != std::string_view::npos)
        return texts::loginRefused(f.what());
    return texts::cannotConnect(f.what());
}

std::unique_ptr<OdbcConnection> connect(const DataSourceFile& source) {
    std::string connection = source.connectionString();
    if (const SqlDialect* dialect = dialectForDriver(source.value("driver"))) {
        std::string_view settings = dialect->driverSettings;
        while (!settings.empty()) {
            const std::string_view setting = settings.substr(0, settings.find(';'));
            settings.remove_prefix(std::min(settings.size(), setting.size() + 1));
            if (source.value(setting.substr(0, setting.find('='))).empty()) connection += std::string(setting) + ";";
        }
    }
    if (connection.size() > kMaxConnectionString)
        throw SerialListError(texts::aboutDataSource(source.path, texts::connectionTooLong(kMaxConnectionString)));
    try {
        return std::make_unique<OdbcConnection>(connection, source.secrets());
    } catch (const OdbcFailure& f) {
        throw SerialListError(texts::aboutDataSource(source.path, connectFailure(f, source)));
    }
}

// How long the list keeps asking after a transaction before it says it cannot tell: a server
// restarted after a crash answers again within a few seconds.
constexpr auto kOutcomeWait = std::chrono::seconds(5);

}  // namespace

DatabaseList::Session::Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d,
                               std::uint64_t made)
    : source(std::move(file)),
      owned(std::move(c)),
      connection(*owned),
      dialect(d),
      generation(made),
      shape(probeShape(connection, dialect, source.table)),
      firstFree(connection, sql::firstFree(shape, dialect)),
      takeFirstFree(connection, sql::takeFirstFree(shape, dialect)),
      lockSerial(connection, sql::lockSerial(shape, dialect)),
      markSerial(connection, sql::mark(shape, dialect)),
      restoreRows(connection, sql::restore(shape, dialect)) {
    if (const std::string text = sql::takeAndMark(shape, dialect); !text.empty()) takeAndMark.emplace(connection, text);
}

DatabaseList::Session& DatabaseList::session() {
    if (session_) return *session_;
    DataSourceFile source = readDataSourceFile(path_);
    std::unique_ptr<OdbcConnection> connection = connect(source);
    const SqlDialect* dialect = nullptr;
    try {
        const std::string server = connection->serverName();
        dialect = dialectFor(server);
        if (!dialect) throw SerialListError(texts::unsupportedServer(server));
        {
            // The bounds hold for the whole session: every statement after this is bounded.
            OdbcStatement bounds(*connection, dialect->boundWaits);
            bounds.execute({std::to_string(source.lockTimeoutMs), std::to_string(source.statementTimeoutMs)});
        }
        std::optional<std::string> started;
        if (const std::string text = sql::serverStarted(*dialect); !text.empty()) {
            OdbcStatement run(*connection, text);
            run.execute();
            if (run.fetch()) started = run.text(1);
            run.close();
        }
        connection->commit();
        session_ = std::make_unique<Session>(std::move(source), std::move(connection), *dialect, ++sessions_);
        session_->serverStarted = std::move(started);
    } catch (const SerialListError& e) {
        throw SerialListError(texts::aboutDataSource(path_, e.what()));
    } catch (const OdbcFailure& f) {
        // Probing a table that maintenance holds waits for it too, up to the bound.
        const bool busy = dialect && waitRanOut(*dialect, f);
        throw SerialListError(texts::aboutDataSource(path_, busy ? texts::listBusy : texts::databaseFailed(f.what())),
                              busy ? ListFailure::Busy : ListFailure::Unusable);
    }
    return *session_;
}

void DatabaseList::drop() noexcept { session_.reset(); }

bool DatabaseList::holds(std::uint64_t generation) const { return session_ && session_->generation == generation; }

DatabaseList::Commit DatabaseList::commit(Session& s, const std::optional<std::string>& transaction) {
    std::string failure;
    try {
        s.connection.commit();
        if (!s.connection.lost()) return {Outcome::Committed, {}};
        failure = texts::connectionLost;
    } catch (const OdbcFailure& f) {
        failure = f.what();
    }
    // The server may have committed and its answer been lost on the way, or it may never have
    // seen the COMMIT: only the server can say which.
    const std::optional<std::string> started = s.serverStarted;
    drop();
    return {outcomeOf(transaction, started), std::move(failure)};
}

// Asks a new session what became of the transaction, of the server that ran it. A transaction
// whose connection was cut before its COMMIT arrived is still running until the server notices
// the cut, and the server may be out of reach for a moment: both are waited for, a few seconds.
// A server that restarted since cannot tell: the transaction may have been lost in the crash
// and its id given to another.
DatabaseList::Outcome DatabaseList::outcomeOf(const std::optional<std::string>& transaction,
                                              const std::optional<std::string>& serverStarted) {
    if (!transaction || !serverStarted) return Outcome::Unknown;
    const auto until = std::chrono::steady_clock::now() + kOutcomeWait;
    for (;;) {
        try {
            Session& s = session();
            // Restarted since: the id may be another transaction's by now.
            if (!s.dialect.transactionStatus || s.serverStarted != serverStarted) return Outcome::Unknown;
            OdbcStatement ask(s.connection, s.dialect.transactionStatus);
            ask.execute({*transaction});
            const std::optional<std::string> status = ask.fetch() ? ask.text(1) : std::nullopt;
            ask.close();
            s.connection.rollback();
            if (status == "1") return Outcome::Committed;
            if (status == "0") return Outcome::RolledBack;
        } catch (const OdbcFailure&) {
            drop();
        } catch (const SerialListError&) {}
        if (std::chrono::steady_clock::now() >= until) return Outcome::Unknown;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace serials
