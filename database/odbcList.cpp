#include "database/odbcList.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "database/databaseTexts.h"
#include "database/dsnFile.h"
#include "database/odbcCalls.h"
#include "database/sqlDialects.h"
#include "database/stationName.h"
#include "serials/columnNames.h"
#include "serials/flagRule.h"
#include "serials/serialTexts.h"

namespace serials {
namespace {

// The flag rule on the stored value: burned when it is the number 1. NULL is neither burned nor free.
std::string burnedSql(const std::string& flag) { return flag + " = " + std::to_string(kBurnedFlag); }
std::string freeSql(const std::string& flag) { return flag + " <> " + std::to_string(kBurnedFlag); }

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Whether a column of this type can hold the number 1, so that the rule above can judge it.
bool holdsTheNumberOne(const OdbcColumn& c) {
    switch (c.type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return true;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return c.size == 0 || static_cast<long long>(c.size) - c.digits >= 1;
    default: return false;
    }
}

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

// The type a text parameter is cast to, to stand for a value of this column: the standard name
// of its kind. Texts need none.
std::string castFor(const OdbcColumn& c) {
    switch (c.type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return "INTEGER";
    case SQL_BIGINT: return "BIGINT";
    case SQL_NUMERIC:
    case SQL_DECIMAL: return "NUMERIC";
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    default: return "";
    }
}

// Whether a statement failed because a bounded wait ran out: a lock held elsewhere, or its own run.
bool waitRanOut(const SqlDialect& dialect, const OdbcFailure& f) {
    return f.state() == dialect.busyState || f.state() == dialect.timedOutState;
}

// A column of the table: its quoted name and the type a parameter standing for its values is cast to.
struct Column {
    std::string name, type;
    explicit operator bool() const { return !name.empty(); }
};

// The table's shape, probed once per connection.
struct Shape {
    std::string table, order;
    Column serial, flag, time, station;
    Column key;  // a column that tells the rows apart (a single-column primary key, else id); may be none
};

Shape probe(OdbcConnection& connection, const SqlDialect& dialect, const std::string& table) {
    Shape shape;
    shape.table = quotedName(table);
    std::vector<OdbcColumn> columns;
    try {
        OdbcStatement columnsOf(connection, "SELECT * FROM " + shape.table + " WHERE 1 = 0");
        columnsOf.execute();
        columns = columnsOf.columns();
    } catch (const OdbcFailure& f) {
        if (f.state() == dialect.noTableState) throw SerialListError(texts::noTable(table));
        throw;
    }
    const auto find = [&](auto&& matches) -> Column {
        const auto c = std::find_if(columns.begin(), columns.end(), matches);
        return c == columns.end() ? Column{} : Column{quotedName(c->name), castFor(*c)};
    };
    const auto named = [&](std::string_view name) {
        return find([name](const OdbcColumn& c) { return c.name == name; });
    };
    shape.serial = named(kSerialColumn);
    shape.flag = named(kFlagColumn);
    for (const auto& [column, name] : {std::pair{&shape.serial, kSerialColumn}, std::pair{&shape.flag, kFlagColumn}})
        if (!*column) throw SerialListError(texts::noTableColumn(table, name));
    if (!holdsTheNumberOne(
            *std::find_if(columns.begin(), columns.end(), [](const OdbcColumn& c) { return c.name == kFlagColumn; })))
        throw SerialListError(texts::flagNotNumber);
    shape.time = named(kTimeColumn);
    shape.station = named(kStationColumn);

    const std::vector<std::string> key = connection.primaryKey(table);
    const Column id = find([](const OdbcColumn& c) { return sameName(c.name, "id"); });
    if (key.size() == 1) shape.key = named(key[0]);
    if (!shape.key) shape.key = id;
    shape.order = key.size() == 1 && key[0] != kSerialColumn ? shape.key.name : id ? id.name : shape.serial.name;
    connection.rollback();
    return shape;
}

// What a claim reads of each of the serial's rows, in this order: enough to judge it and to put
// back what the mark changes.
enum Field { SerialText = 1, Burned, Flag, Key, Time, Station };

std::string heldRowsSelect(const Shape& s, const SqlDialect& d) {
    const auto text = [&](const Column& c) { return c ? filled(d.textOf, c.name) : std::string("NULL"); };
    return "SELECT " + text(s.serial) + ", CASE WHEN " + burnedSql(s.flag.name) + " THEN 1 ELSE 0 END, " +
           text(s.flag) + ", " + text(s.key) + ", " + text(s.time) + ", " + text(s.station) + " FROM " + s.table;
}

// A row `r` the list can offer: its flag is free and its serial has no burned row.
std::string offeredRow(const Shape& s, const SqlDialect& d) {
    return freeSql("r." + s.flag.name) + " AND r." + s.serial.name + " <> '' AND NOT EXISTS (SELECT 1 FROM " + s.table +
           " b WHERE b." + s.serial.name + " = r." + s.serial.name + " AND " + burnedSql("b." + s.flag.name) +
           d.perRowSubquery + ")";
}

// The first row, in key order, the list can offer.
std::string firstFreeQuery(const Shape& s, const SqlDialect& d) {
    return "SELECT " + filled(d.textOf, "r." + s.serial.name) + " FROM " + s.table + " r WHERE " + offeredRow(s, d) +
           " ORDER BY r." + s.order + d.firstRowOnly;
}

// A text parameter standing for a value of `column`.
std::string parameterFor(const Column& column) { return column.type.empty() ? "?" : "CAST(? AS " + column.type + ")"; }

}  // namespace

struct DatabaseList::Session {
    DataSourceFile source;
    std::unique_ptr<OdbcConnection> owned;
    OdbcConnection& connection;
    const SqlDialect& dialect;
    std::uint64_t generation;
    std::optional<std::string> serverStarted;  // this run of the server, where the server says
    Shape shape;
    OdbcStatement firstFree, takeFirstFree, lockSerial, markSerial, restoreRows;

    Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d, std::uint64_t generation);
    bool busy(const OdbcFailure& f) const { return waitRanOut(dialect, f); }
};

namespace {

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

}  // namespace

// An expression of the dialect, or NULL where the server has none.
std::string orNull(const char* expression) { return expression ? expression : "NULL"; }

// Puts a row back to what it held (the flag, then the time and the station where the table has
// them), by its key, else by the serial, where it still holds the mark of a row version (the last
// parameter); gives back the transaction's id for each row it changed.
std::string restoreQuery(const Shape& t, const SqlDialect& d) {
    std::string sql = "UPDATE " + t.table + " SET " + t.flag.name + " = " + parameterFor(t.flag);
    if (t.time) sql += ", " + t.time.name + " = " + parameterFor(t.time);
    if (t.station) sql += ", " + t.station.name + " = " + parameterFor(t.station);
    return sql + " WHERE " + (t.key ? t.key.name + " = " + parameterFor(t.key) : t.serial.name + " = ?") + " AND " +
           burnedSql(t.flag.name) + " AND " + orNull(d.rowVersion) + " = ? RETURNING " + orNull(d.transactionId);
}

DatabaseList::Session::Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d,
                               std::uint64_t made)
    : source(std::move(file)),
      owned(std::move(c)),
      connection(*owned),
      dialect(d),
      generation(made),
      shape(probe(connection, dialect, source.table)),
      firstFree(connection, firstFreeQuery(shape, dialect) + dialect.skipLocked),
      takeFirstFree(connection, heldRowsSelect(shape, dialect) + " WHERE " + shape.serial.name + " = (" +
                                    firstFreeQuery(shape, dialect) + dialect.skipLocked + ")" + dialect.lockNoWait),
      lockSerial(connection,
                 heldRowsSelect(shape, dialect) + " WHERE " + shape.serial.name + " = ?" + dialect.lockNoWait),
      // Each row marked gives back the version the mark made and the transaction's id: what the
      // undo tells its own mark by, and what is asked after when the COMMIT's reply is lost.
      markSerial(connection, "UPDATE " + shape.table + " SET " + shape.flag.name + " = 1" +
                                 (shape.time ? ", " + shape.time.name + " = " + dialect.now : "") +
                                 (shape.station ? ", " + shape.station.name + " = ?" : "") + " WHERE " +
                                 shape.serial.name + " = ? RETURNING " + orNull(dialect.rowVersion) + ", " +
                                 orNull(dialect.transactionId)),
      // Prepared with the others, not for each undo: a statement freed inside the undo's
      // transaction costs the driver a round trip before the COMMIT, one more place to lose
      // the connection without a word.
      restoreRows(connection, restoreQuery(shape, dialect)) {}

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
// count or the first free serial, run twice, only reads or locks twice.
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

// How long the list keeps asking after a transaction before it says it cannot tell: a server
// restarted after a crash answers again within a few seconds.
constexpr auto kOutcomeWait = std::chrono::seconds(5);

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

// A serial held: its rows locked in the open transaction of the session that locked them, until
// the mark commits it or the claim ends without one. What the rows held before is kept, so that a
// mark the phone made useless can be taken back.
class DatabaseClaim : public SerialClaim {
public:
    // Locks the serial's rows: `serial` given, or the first free one when it is empty.
    DatabaseClaim(DatabaseList& list, std::string_view serial) : list_(list), serial_(serial) {
        DatabaseList::Session& s = list_.session();
        generation_ = s.generation;
        OdbcStatement& lock = serial.empty() ? s.takeFirstFree : s.lockSerial;
        const auto started = std::chrono::steady_clock::now();
        try {
            if (serial.empty())
                lock.execute();
            else
                lock.execute({serial_});
            while (lock.fetch()) {
                if (rows_.empty()) serial_ = lock.text(SerialText).value_or("");
                burned_ = burned_ || lock.text(Burned) == "1";
                rows_.push_back({lock.text(Key), lock.text(Flag), lock.text(Time), lock.text(Station)});
            }
            lock.close();
            open_ = true;
        } catch (const OdbcFailure& f) {
            s.connection.rollback();
            // NOWAIT gives up at once on a row another station holds; a lock held on the whole
            // table (maintenance) is waited for up to its bound.
            const auto waited = std::chrono::steady_clock::now() - started;
            if (f.state() == s.dialect.busyState && waited < std::chrono::milliseconds(s.source.lockTimeoutMs / 2))
                throw SerialListError(texts::aboutDataSource(list_.Path(), texts::serialHeld(serial_)), ListFailure::InUse);
            throw;
        }
    }

    ~DatabaseClaim() override {
        if (open_ && list_.holds(generation_)) list_.session_->connection.rollback();
    }

    std::size_t rows() const { return rows_.size(); }
    const std::string& serial() const { return serial_; }

    SerialStatus status() const override { return serialStatus(rows_.size(), burned_); }

    // Marks the rows and commits, so that the mark outlives this process and the connection.
    void mark() override {
        open_ = false;
        const auto failed = [&](std::string_view cause) {
            return SerialListError(texts::markFailed(serial_, texts::aboutDataSource(list_.Path(), cause)));
        };
        // The rows are held by the transaction that locked them; a later session holds nothing.
        if (!list_.holds(generation_)) throw failed(texts::claimLost);
        DatabaseList::Session& s = *list_.session_;
        if (rows_.empty()) {
            s.connection.rollback();
            return;
        }
        std::optional<std::string> transaction;
        try {
            std::vector<std::optional<std::string>> parameters;
            if (s.shape.station) parameters.push_back(list_.station_);
            parameters.push_back(serial_);
            s.markSerial.execute(parameters);
            // The driver gives no result at all where no row changed.
            const std::size_t changed = s.markSerial.rowsChanged();
            if (changed > 0 && s.markSerial.fetch()) {
                version_ = s.markSerial.text(1);
                transaction = s.markSerial.text(2);
            }
            s.markSerial.close();
            // Exactly the rows held: any other count means rows the claim did not judge.
            if (changed != rows_.size()) {
                s.connection.rollback();
                throw failed(texts::rowsMarked(rows_.size(), changed));
            }
        } catch (const OdbcFailure& f) {
            // The transaction is gone with the failure: nothing of it was marked.
            const bool busy = s.busy(f);
            if (busy)
                s.connection.rollback();
            else
                list_.drop();
            throw failed(busy ? texts::listBusy : texts::databaseFailed(f.what()));
        }
        const DatabaseList::Commit commit = list_.commit(s, transaction);
        switch (commit.outcome) {
        case DatabaseList::Outcome::Committed: marked_ = true; return;
        case DatabaseList::Outcome::RolledBack: throw failed(texts::databaseFailed(commit.failure));
        case DatabaseList::Outcome::Unknown:
            throw SerialListError(texts::markUncertain(serial_, texts::aboutDataSource(list_.Path(),
                                                                                     texts::commitUnknown(commit.failure))),
                                  ListFailure::Uncertain);
        }
    }

    // Each marked row back to what it held, in one transaction, where it still holds this very
    // mark: burned, and of the row version the mark made, which no other claim, and no undo of
    // this one, can give it. A row changed since leaves them all as they are.
    void undo() override {
        if (!marked_) return;
        if (!version_)
            throw SerialListError(
                texts::undoFailed(serial_, texts::aboutDataSource(list_.Path(), texts::noRowVersion)));
        // A put-back rolled back changed nothing: the rows still hold the mark, and one more
        // try can change only them.
        for (int attempt = 1;; ++attempt) {
            DatabaseList::Commit commit{DatabaseList::Outcome::RolledBack, {}};
            try {
                commit = list_.run([&](DatabaseList::Session& s) { return putBack(s); });
            } catch (const UncertainUndo&) {
                throw;
            } catch (const SerialListError& e) {
                throw SerialListError(texts::undoFailed(serial_, e.what()));
            }
            switch (commit.outcome) {
            case DatabaseList::Outcome::Committed: marked_ = false; return;
            case DatabaseList::Outcome::Unknown:
                throw UncertainUndo(texts::undoUncertain(
                    serial_, texts::aboutDataSource(list_.Path(), texts::commitUnknown(commit.failure))));
            case DatabaseList::Outcome::RolledBack:
                if (attempt == 2)
                    throw SerialListError(texts::undoFailed(
                        serial_, texts::aboutDataSource(list_.Path(), texts::databaseFailed(commit.failure))));
            }
        }
    }

private:
    struct HeldRow {
        std::optional<std::string> key, flag, time, station;
    };

    // The rows back to what they held, and the commit's outcome.
    DatabaseList::Commit putBack(DatabaseList::Session& s) {
        const Shape& t = s.shape;
        const bool byKey = static_cast<bool>(t.key);
        if (!byKey && std::adjacent_find(rows_.begin(), rows_.end(), [](const HeldRow& a, const HeldRow& b) {
                          return a.flag != b.flag || a.time != b.time || a.station != b.station;
                      }) != rows_.end())
            throw SerialListError(texts::aboutDataSource(list_.Path(), texts::rowsCannotBeToldApart));
        std::size_t restored = 0;
        std::optional<std::string> transaction;
        OdbcStatement& restore = s.restoreRows;
        for (const HeldRow& row : rows_) {
            std::vector<std::optional<std::string>> parameters{row.flag};
            if (t.time) parameters.push_back(row.time);
            if (t.station) parameters.push_back(row.station);
            parameters.push_back(byKey ? row.key : serial_);
            parameters.push_back(version_);
            restore.execute(parameters);
            const std::size_t changed = restore.rowsChanged();
            if (changed > 0 && restore.fetch()) transaction = restore.text(1);
            restore.close();
            restored += changed;
            if (!byKey) break;  // one statement puts back every row
        }
        if (restored != rows_.size()) {
            // Someone changed the rows since the mark: another station may have the serial now.
            s.connection.rollback();
            throw UncertainUndo(
                texts::undoUncertain(serial_, texts::aboutDataSource(list_.Path(), texts::markNoLongerHeld)));
        }
        return list_.commit(s, transaction);
    }

    DatabaseList& list_;
    std::string serial_;
    std::vector<HeldRow> rows_;
    std::uint64_t generation_ = 0;        // the session whose transaction holds the rows
    std::optional<std::string> version_;  // the row version the mark made
    bool burned_ = false;
    bool open_ = false;    // the transaction holding the rows
    bool marked_ = false;  // the mark committed, not taken back
};

DatabaseList::DatabaseList(std::string dataSourcePath, std::string station)
    : path_(std::move(dataSourcePath)), station_(std::move(station)) {}
DatabaseList::~DatabaseList() = default;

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
        if (dialect->serverStarted) {
            OdbcStatement run(*connection, std::string("SELECT ") + dialect->serverStarted);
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

std::optional<std::string> DatabaseList::nextFree() {
    return run([](Session& s) {
        s.firstFree.execute();
        std::optional<std::string> serial;
        if (s.firstFree.fetch()) serial = s.firstFree.text(1);
        s.firstFree.close();
        // Released at once: the row was held only so that it is not offered while another
        // station is writing it.
        s.connection.commit();
        return serial;
    });
}

std::unique_ptr<SerialClaim> DatabaseList::claim(std::string_view serial) {
    return run(
        [&](Session&) -> std::unique_ptr<SerialClaim> { return std::make_unique<DatabaseClaim>(*this, serial); });
}

std::unique_ptr<SerialClaim> DatabaseList::claimFirstFree(std::string& serial) {
    return run([&](Session&) -> std::unique_ptr<SerialClaim> {
        auto claim = std::make_unique<DatabaseClaim>(*this, "");
        if (claim->rows() == 0) return nullptr;  // the claim's end lets the transaction go
        serial = claim->serial();
        return claim;
    });
}

std::optional<std::string> DatabaseList::flagOf(std::string_view serial) {
    return run([&](Session& s) {
        OdbcStatement first(s.connection, "SELECT " + s.shape.flag.name + " FROM " + s.shape.table + " WHERE " +
                                              s.shape.serial.name + " = ? ORDER BY " + s.shape.order +
                                              s.dialect.firstRowOnly);
        first.execute({std::string(serial)});
        std::optional<std::string> flag;
        if (first.fetch()) flag = first.text(1).value_or("");
        first.close();
        s.connection.rollback();
        return flag;
    });
}

std::size_t DatabaseList::markFree(std::string_view serial) {
    return run([&](Session&) -> std::size_t {
        DatabaseClaim claim(*this, serial);
        if (claim.status() != SerialStatus::Free) return 0;
        claim.mark();
        return claim.rows();
    });
}

std::optional<std::size_t> DatabaseList::freeCount() {
    return run([](Session& s) -> std::optional<std::size_t> {
        // One statement, bounded like every other; it reads and locks nothing a station writes.
        OdbcStatement count(s.connection, "SELECT COUNT(DISTINCT r." + s.shape.serial.name + ") FROM " +
                                              s.shape.table + " r WHERE " + offeredRow(s.shape, s.dialect));
        count.execute();
        std::size_t n = 0;
        if (count.fetch()) n = std::stoul(count.text(1).value_or("0"));
        count.close();
        s.connection.rollback();
        return n;
    });
}

SheetStats DatabaseList::stats() {
    return run([](Session& s) {
        const std::string& f = s.shape.flag.name;
        OdbcStatement counts(s.connection, "SELECT COUNT(*), COUNT(CASE WHEN " + freeSql(f) +
                                               " THEN 1 END), COUNT(CASE WHEN " + burnedSql(f) +
                                               " THEN 1 END), COUNT(CASE WHEN " + f + " IS NULL THEN 1 END) FROM " +
                                               s.shape.table);
        counts.execute();
        SheetStats stats;
        if (counts.fetch()) {
            stats.rows = std::stoul(counts.text(1).value_or("0"));
            stats.free = std::stoul(counts.text(2).value_or("0"));
            stats.burned = std::stoul(counts.text(3).value_or("0"));
            stats.empty = std::stoul(counts.text(4).value_or("0"));
        }
        counts.close();
        s.connection.rollback();
        return stats;
    });
}

namespace {

// A row's flag as the table keeps it: burned is 1, an empty flag NULL, and a free one its own
// whole number where it is written as one (0, 2, -3), else 0. A text such as "01" is free in the
// workbook and must stay free here.
std::optional<std::string> importedFlag(const SerialRow& row) {
    if (row.state == FlagState::Burned) return "1";
    if (row.state == FlagState::Empty) return std::nullopt;
    const std::string_view digits = std::string_view(row.flag).substr(row.flag.starts_with('-') ? 1 : 0);
    const bool whole = !digits.empty() && digits.size() <= 9 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos &&
                       (digits.size() == 1 || digits[0] != '0') && row.flag != "-0";
    return whole ? row.flag : "0";
}

}  // namespace

std::size_t DatabaseList::importRows(const std::vector<SerialRow>& rows) {
    return run([&](Session& s) {
        std::optional<std::string> transaction;
        {  // the statements end before the commit, which may drop their connection
            OdbcStatement(s.connection, filled(s.dialect.lockTable, s.shape.table)).execute();
            OdbcStatement present(s.connection, "SELECT 1 FROM " + s.shape.table + " WHERE " + s.shape.serial.name +
                                                    " = ?" + s.dialect.firstRowOnly);
            std::vector<std::string> already;
            for (const SerialRow& row : rows) {
                present.execute({row.serial});
                if (present.fetch()) already.push_back(row.serial);
            }
            present.close();
            if (!already.empty()) {
                s.connection.rollback();
                std::string some;
                for (std::size_t i = 0; i < std::min<std::size_t>(already.size(), 5); ++i)
                    some += (i ? "、" : "") + already[i];
                if (already.size() > 5) some += "……";
                throw SerialListError(
                    texts::aboutDataSource(path_, texts::alreadyInTable(s.source.table, some, already.size())));
            }
            OdbcStatement insert(s.connection, "INSERT INTO " + s.shape.table + " (" + s.shape.serial.name + ", " +
                                                   s.shape.flag.name + ") VALUES (?, " + parameterFor(s.shape.flag) +
                                                   ")");
            for (const SerialRow& row : rows) insert.execute({row.serial, importedFlag(row)});
            if (s.dialect.transactionId) {
                OdbcStatement id(s.connection, std::string("SELECT ") + s.dialect.transactionId);
                id.execute();
                if (id.fetch()) transaction = id.text(1);
                id.close();
            }
        }
        const Commit commit = this->commit(s, transaction);
        switch (commit.outcome) {
        case Outcome::Committed: break;
        case Outcome::RolledBack:
            throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(commit.failure)));
        case Outcome::Unknown:
            throw SerialListError(texts::aboutDataSource(path_, texts::importUnknown(commit.failure)));
        }
        return rows.size();
    });
}

}  // namespace serials
