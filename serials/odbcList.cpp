/*
 * Keeps the serial list in a database table reached over ODBC. The list's operations hand a step
 * to run(), which opens the session on first use and makes a lost connection again once. A claim
 * locks its serial's rows in the session's open transaction, then marks and commits them or rolls
 * back. The other operations end that same transaction, so a claim has to be finished before the
 * next call on the list, and the list has to outlive the claim.
 */
#include "serials/odbcList.h"

#include <algorithm>

#include "serials/dsnFile.h"
#include "serials/errorTexts.h"
#include "serials/odbcCalls.h"
#include "serials/sqlDialects.h"
#include "serials/stationName.h"

namespace serials {
namespace {

constexpr const char* kSerialColumn = "序列号";
constexpr const char* kFlagColumn = "标志";
constexpr const char* kTimeColumn = "烧录时间";
constexpr const char* kStationColumn = "工位";

bool isBurnedFlag(const std::optional<std::string>& flag) { return flag && *flag == "1"; }

// The characters come in as unsigned char because std::tolower is undefined for negative values,
// which UTF-8 bytes can be where char is signed.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The driver's failure to connect, worded for the operator.
std::string connectFailure(const OdbcFailure& f, const DataSourceFile& source) {
    // unixODBC takes an unknown driver's name for a library's file name and cannot open it.
    if (f.state() == "IM002" || f.state() == "IM003" ||
        std::string_view(f.what()).find("Can't open lib") != std::string_view::npos)
        return texts::driverMissing(source.value("driver"));
    // The search for "password" catches a driver that reports a refused login under some other
    // state.
    if (f.state() == "28P01" || f.state() == "28000" ||
        std::string_view(f.what()).find("password") != std::string_view::npos)
        return texts::loginRefused(f.what());
    return texts::cannotConnect(f.what());
}

// The table's shape and the statements on it, built once per connection.
struct Shape {
    std::string table, serial, flag, order;
    bool hasTime = false, hasStation = false;
};

Shape probe(OdbcConnection& connection, const SqlDialect& dialect, const std::string& table) {
    Shape shape;
    shape.table = quotedName(table);
    shape.serial = quotedName(kSerialColumn);
    shape.flag = quotedName(kFlagColumn);
    std::vector<std::string> columns;
    try {
        // WHERE 1 = 0 matches no row, so the result carries the column names alone, however large
        // the table is.
        OdbcStatement columnsOf(connection, "SELECT * FROM " + shape.table + " WHERE 1 = 0");
        columnsOf.execute();
        columns = columnsOf.columnNames();
    } catch (const OdbcFailure& f) {
        if (f.state() == dialect.noTableState) throw SerialListError(texts::noTable(table));
        throw;
    }
    const auto has = [&](const char* name) { return std::find(columns.begin(), columns.end(), name) != columns.end(); };
    // These two must be spelled exactly; the time and station columns are optional and only shape
    // markSerial and its parameters.
    for (const char* required : {kSerialColumn, kFlagColumn})
        if (!has(required)) throw SerialListError(texts::noTableColumn(table, required));
    shape.hasTime = has(kTimeColumn);
    shape.hasStation = has(kStationColumn);

    const std::vector<std::string> key = connection.primaryKey(table);
    const auto id =
        std::find_if(columns.begin(), columns.end(), [](const std::string& c) { return sameName(c, "id"); });
    // A single-column primary key gives the row order unless it is the serial itself. Next comes a
    // column named id in any letter case, quoted as the table spells it, and last the serial. With
    // the serial as key and a column "ID" present, rows go by "ID".
    if (key.size() == 1 && key[0] != kSerialColumn)
        shape.order = quotedName(key[0]);
    else if (id != columns.end())
        shape.order = quotedName(*id);
    else
        shape.order = shape.serial;
    connection.rollback();
    return shape;
}

}  // namespace

// Members are built in the order declared here and destroyed in reverse: probe needs the source,
// connection and dialect, the statements need the shape, and they are gone before the connection
// they run on.
struct DatabaseList::Session {
    DataSourceFile source;
    std::unique_ptr<OdbcConnection> owned;
    OdbcConnection& connection;
    const SqlDialect& dialect;
    Shape shape;
    OdbcStatement firstFree, takeFirstFree, lockSerial, markSerial;

    Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d);
};

namespace {

// Looks the dialect up by driver name, because the server can be asked for its own name only once
// connected; session() then chooses by that name.
std::unique_ptr<OdbcConnection> connect(const DataSourceFile& source) {
    try {
        std::string connection = source.connectionString();
        if (const SqlDialect* dialect = dialectForDriver(source.value("driver"))) {
            std::string_view settings = dialect->driverSettings;
            while (!settings.empty()) {
                // For settings "A=1;B=2" the first pass takes "A=1" and leaves "B=2"; at the last
                // one std::min stops the prefix at the end, where no semicolon follows.
                const std::string_view setting = settings.substr(0, settings.find(';'));
                settings.remove_prefix(std::min(settings.size(), setting.size() + 1));
                // A setting that the data source file gives itself wins over the dialect's.
                if (source.value(setting.substr(0, setting.find('='))).empty())
                    connection += std::string(setting) + ";";
            }
        }
        return std::make_unique<OdbcConnection>(connection, source.secrets());
    } catch (const OdbcFailure& f) {
        throw SerialListError(texts::aboutDataSource(source.path, connectFailure(f, source)));
    }
}

}  // namespace

// The first row, in key order, whose flag is free and whose serial has no burned row.
std::string firstFreeQuery(const Shape& shape, const SqlDialect& dialect) {
    // A row with a NULL flag is not offered, since NULL <> 1 is not true in SQL. NOT EXISTS drops
    // a serial that has a burned duplicate: of the rows A/0, A/1 and B/0 only B comes back.
    return "SELECT r." + shape.serial + " FROM " + shape.table + " r WHERE r." + shape.flag + " <> 1 AND r." +
           shape.serial + " <> '' AND NOT EXISTS (SELECT 1 FROM " + shape.table + " b WHERE b." + shape.serial +
           " = r." + shape.serial + " AND b." + shape.flag + " = 1" + dialect.perRowSubquery + ") ORDER BY r." +
           shape.order + dialect.firstRowOnly;
}

// takeFirstFree wraps the first-free query in an outer one by serial, so duplicates of the row
// found are fetched too. markSerial takes the station, where that column exists, ahead of the
// serial; commit() has to pass its parameters in that order.
DatabaseList::Session::Session(DataSourceFile file, std::unique_ptr<OdbcConnection> c, const SqlDialect& d)
    : source(std::move(file)),
      owned(std::move(c)),
      connection(*owned),
      dialect(d),
      shape(probe(connection, dialect, source.table)),
      firstFree(connection, firstFreeQuery(shape, dialect) + dialect.skipLocked),
      takeFirstFree(connection, "SELECT " + shape.serial + ", " + shape.flag + " FROM " + shape.table + " WHERE " +
                                    shape.serial + " = (" + firstFreeQuery(shape, dialect) + dialect.skipLocked + ")" +
                                    dialect.lockNoWait),
      lockSerial(connection, "SELECT " + shape.serial + ", " + shape.flag + " FROM " + shape.table + " WHERE " +
                                 shape.serial + " = ?" + dialect.lockNoWait),
      markSerial(connection, "UPDATE " + shape.table + " SET " + shape.flag + " = 1" +
                                 (shape.hasTime ? ", " + quotedName(kTimeColumn) + " = " + dialect.now : "") +
                                 (shape.hasStation ? ", " + quotedName(kStationColumn) + " = ?" : "") + " WHERE " +
                                 shape.serial + " = ?") {}

namespace {

std::optional<std::string> stationParameter() { return stationName(); }

}  // namespace

// A serial held: its rows locked in the session's open transaction until commit or the end.
class DatabaseClaim : public SerialClaim {
public:
    // Locks the serial's rows: `serial` given, or the first free one when it is empty.
    DatabaseClaim(DatabaseList& list, std::string_view serial) : list_(list), serial_(serial) {
        DatabaseList::Session& s = list_.session();
        OdbcStatement& lock = serial.empty() ? s.takeFirstFree : s.lockSerial;
        try {
            if (serial.empty())
                lock.execute();
            else
                lock.execute({serial_});
            while (lock.fetch()) {
                // The serial is kept as the first row spells it, and commit() marks that text. One
                // burned row is enough: flags 0 and 1 give two rows and a burned claim.
                if (rows_++ == 0) serial_ = lock.text(1).value_or("");
                burned_ = burned_ || isBurnedFlag(lock.text(2));
            }
            lock.close();
        } catch (const OdbcFailure& f) {
            // The destructor does not run for an object whose constructor throws, so the
            // transaction has to be ended here.
            s.connection.rollback();
            // A serial held elsewhere becomes a SerialListError, which run() lets through with the
            // session kept. Any other failure goes on as OdbcFailure, so that run() can reconnect
            // and try once more.
            if (f.state() == s.dialect.busyState)
                throw SerialListError(texts::aboutDataSource(list_.Path(), texts::serialHeld(serial_)));
            throw;
        }
    }

    ~DatabaseClaim() override {
        // An unfinished claim gives up its transaction here. commit() sets ended_ on success and
        // on an ODBC failure, so a finished claim no longer touches the session.
        if (!ended_) list_.session_->connection.rollback();
    }

    std::size_t rows() const { return rows_; }
    const std::string& serial() const { return serial_; }

    SerialStatus status() const override {
        return rows_ == 0 ? SerialStatus::Absent : burned_ ? SerialStatus::Burned : SerialStatus::Free;
    }

    void commit() override {
        DatabaseList::Session& s = *list_.session_;
        try {
            if (rows_ > 0) {
                std::vector<std::optional<std::string>> parameters;
                if (s.shape.hasStation) parameters.push_back(stationParameter());
                parameters.push_back(serial_);
                s.markSerial.execute(parameters);
            }
            s.connection.commit();
            ended_ = true;
        } catch (const OdbcFailure& f) {
            // The transaction is gone with the failure: nothing of it was marked.
            ended_ = true;
            // Resets session_, which the destructor would dereference if ended_ were still false.
            // The error leaves as SerialListError, so run() does not repeat a failed mark.
            list_.drop();
            throw SerialListError(texts::databaseMarkFailed(
                serial_, texts::aboutDataSource(list_.Path(), texts::databaseFailed(f.what()))));
        }
    }

private:
    DatabaseList& list_;
    std::string serial_;
    std::size_t rows_ = 0;
    bool burned_ = false;
    bool ended_ = false;
};

DatabaseList::DatabaseList(std::string dataSourcePath) : path_(std::move(dataSourcePath)) {}
DatabaseList::~DatabaseList() = default;

// session_ is assigned only once everything has succeeded, so after a failure the next call starts
// again from the data source file.
DatabaseList::Session& DatabaseList::session() {
    if (session_) return *session_;
    DataSourceFile source = readDataSourceFile(path_);
    // Stands outside the try because connect() already puts the path in its message.
    std::unique_ptr<OdbcConnection> connection = connect(source);
    try {
        const std::string server = connection->serverName();
        const SqlDialect* dialect = dialectFor(server);
        if (!dialect) throw SerialListError(texts::unsupportedServer(server));
        session_ = std::make_unique<Session>(std::move(source), std::move(connection), *dialect);
    } catch (const SerialListError& e) {
        throw SerialListError(texts::aboutDataSource(path_, e.what()));
    } catch (const OdbcFailure& f) {
        throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(f.what())));
    }
    return *session_;
}

void DatabaseList::drop() noexcept { session_.reset(); }

// Runs one step on the session. A connection that went away since the last step (a server
// restarted between two clicks) is made again once; any other failure drops the session and
// is reported.
template <typename Step>
auto DatabaseList::run(Step step) {
    // Noted before session() can open one. A failure on a connection made just now is reported at
    // once; on an older one the whole step runs again, so a step must not rely on its first try.
    const bool reused = session_ != nullptr;
    try {
        return step(session());
    } catch (const OdbcFailure& f) {
        drop();
        if (!reused) throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(f.what())));
    }
    try {
        return step(session());
    } catch (const OdbcFailure& f) {
        drop();
        throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(f.what())));
    }
}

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
    return run([&](Session& s) -> std::unique_ptr<SerialClaim> {
        auto claim = std::make_unique<DatabaseClaim>(*this, "");
        if (claim->rows() == 0) {
            s.connection.rollback();
            return nullptr;
        }
        serial = claim->serial();
        return claim;
    });
}

std::optional<std::string> DatabaseList::flagOf(std::string_view serial) {
    return run([&](Session& s) {
        OdbcStatement first(s.connection, "SELECT " + s.shape.flag + " FROM " + s.shape.table + " WHERE " +
                                              s.shape.serial + " = ? ORDER BY " + s.shape.order +
                                              s.dialect.firstRowOnly);
        first.execute({std::string(serial)});
        std::optional<std::string> flag;
        // A NULL flag gives an empty text, so that nullopt is left to mean that no row holds the
        // serial.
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
        claim.commit();
        return claim.rows();
    });
}

SheetStats DatabaseList::stats() {
    return run([](Session& s) {
        const std::string& f = s.shape.flag;
        // COUNT skips NULL, and a CASE without ELSE gives NULL where its test is not true, so each
        // column counts one kind. Flags 0, 0, 1 and NULL give 4 rows, 2 free, 1 burned and 1
        // empty.
        OdbcStatement counts(
            s.connection, "SELECT COUNT(*), COUNT(CASE WHEN " + f + " <> 1 THEN 1 END), COUNT(CASE WHEN " + f +
                              " = 1 THEN 1 END), COUNT(CASE WHEN " + f + " IS NULL THEN 1 END) FROM " + s.shape.table);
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

// Takes all the rows or none, as a single commit covers every insert. The lock comes before the
// check, so that its answer still holds when the rows go in.
std::size_t DatabaseList::importRows(const std::vector<SerialRow>& rows) {
    return run([&](Session& s) {
        std::string lock = s.dialect.lockTable;
        // The dialect's text must contain %s: without it find() gives npos and replace() throws
        // std::out_of_range.
        lock.replace(lock.find("%s"), 2, s.shape.table);
        OdbcStatement(s.connection, lock).execute();
        OdbcStatement present(s.connection, "SELECT 1 FROM " + s.shape.table + " WHERE " + s.shape.serial + " = ?" +
                                                s.dialect.firstRowOnly);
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
        OdbcStatement insert(s.connection, "INSERT INTO " + s.shape.table + " (" + s.shape.serial + ", " +
                                               s.shape.flag + ") VALUES (?, CAST(? AS INTEGER))");
        for (const SerialRow& row : rows) {
            std::optional<std::string> flag;
            // An empty flag stays without a value. A free one keeps its text when that is made of
            // digits and minus signs, as "2" is, because the statement casts it to an integer; a
            // text such as "x" becomes "0".
            if (row.state == FlagState::Burned) flag = "1";
            if (row.state == FlagState::Free)
                flag = !row.flag.empty() && row.flag.find_first_not_of("-0123456789") == std::string::npos ? row.flag
                                                                                                           : "0";
            insert.execute({row.serial, flag});
        }
        s.connection.commit();
        return rows.size();
    });
}

}  // namespace serials
