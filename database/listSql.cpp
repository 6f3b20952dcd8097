#include "database/listSql.h"

#include "serials/flagRule.h"

namespace serials::sql {
namespace {

// The flag rule on the stored value: burned when it is the number 1. NULL is neither burned nor free.
std::string burnedSql(const std::string& flag) { return flag + " = " + std::to_string(kBurnedFlag); }
std::string freeSql(const std::string& flag) { return flag + " <> " + std::to_string(kBurnedFlag); }

// An expression of the dialect, or NULL where the server has none.
std::string orNull(const char* expression) { return expression ? expression : "NULL"; }

// A text parameter standing for a value of `column`.
std::string parameterFor(const Column& column) { return column.type.empty() ? "?" : "CAST(? AS " + column.type + ")"; }

// The claim's columns of a row (ClaimColumn's first six), each named after its place.
std::string claimColumns(const TableShape& s, const SqlDialect& d) {
    const auto text = [&](const Column& c) { return c ? filled(d.textOf, c.name) : std::string("NULL"); };
    const std::string columns[] = {text(s.serial), "CASE WHEN " + burnedSql(s.flag.name) + " THEN 1 ELSE 0 END",
                                   text(s.flag),   text(s.key),
                                   text(s.time),   text(s.station)};
    std::string list;
    for (int i = 0; i < 6; ++i) list += (i ? ", " : "") + columns[i] + " AS c" + std::to_string(i + 1);
    return list;
}

// A row `r` the list can offer: its flag is free and its serial has no burned row.
std::string offeredRow(const TableShape& s, const SqlDialect& d) {
    return freeSql("r." + s.flag.name) + " AND r." + s.serial.name + " <> '' AND NOT EXISTS (SELECT 1 FROM " + s.table +
           " b WHERE b." + s.serial.name + " = r." + s.serial.name + " AND " + burnedSql("b." + s.flag.name) +
           d.perRowSubquery + ")";
}

// The first row, in key order, the list can offer, leaving out rows another station holds.
std::string firstFreeRow(const TableShape& s, const SqlDialect& d) {
    return "SELECT " + filled(d.textOf, "r." + s.serial.name) + " FROM " + s.table + " r WHERE " + offeredRow(s, d) +
           " ORDER BY r." + s.order + d.firstRowOnly + d.skipLocked;
}

// The rows of the first free serial, locked without waiting.
std::string firstFreeRows(const TableShape& s, const SqlDialect& d, const std::string& columns) {
    return "SELECT " + columns + " FROM " + s.table + " WHERE " + s.serial.name + " = (" + firstFreeRow(s, d) + ")" +
           d.lockNoWait;
}

// SET of the mark: burned, the time and the station where the table has them (one parameter,
// the station's name).
std::string markedValues(const TableShape& s, const SqlDialect& d) {
    return " SET " + s.flag.name + " = " + std::to_string(kBurnedFlag) +
           (s.time ? ", " + s.time.name + " = " + d.now : "") + (s.station ? ", " + s.station.name + " = ?" : "");
}

}  // namespace

std::string firstFree(const TableShape& s, const SqlDialect& d) { return firstFreeRow(s, d); }

std::string takeFirstFree(const TableShape& s, const SqlDialect& d) { return firstFreeRows(s, d, claimColumns(s, d)); }

// The rows locked and judged in the first part; the update marks them, each by the key and the
// serial it was locked with, only where none of them is burned, and gives back each row as it
// was locked, how many rows were locked, and what the mark made. The parts share one snapshot,
// and the update follows each row to the version the lock holds. Rows locked and not marked (a
// trigger skipped them, a key held twice) come back short of the count.
std::string takeAndMark(const TableShape& s, const SqlDialect& d) {
    if (!d.updateInWith || !s.key) return "";
    return "WITH brasklet_held AS (" +
           firstFreeRows(s, d,
                         s.key.name + " AS held_key, " + s.serial.name + " AS held_serial, " + claimColumns(s, d)) +
           ") UPDATE " + s.table + " brasklet_row" + markedValues(s, d) + " FROM brasklet_held h WHERE brasklet_row." +
           s.key.name + " = h.held_key AND brasklet_row." + s.serial.name +
           " = h.held_serial AND NOT EXISTS (SELECT 1 FROM brasklet_held b WHERE b.c2 = 1) RETURNING h.c1, h.c2, h.c3, "
           "h.c4, h.c5, h.c6, " +
           filled(d.textOf, "(SELECT COUNT(*) FROM brasklet_held)") + ", " + orNull(d.rowVersion) + ", " +
           orNull(d.transactionId);
}

SqlParameters takeAndMarkParameters(const TableShape& s, const std::string& station) {
    return s.station ? SqlParameters{station} : SqlParameters{};
}

std::string lockSerial(const TableShape& s, const SqlDialect& d) {
    return "SELECT " + claimColumns(s, d) + " FROM " + s.table + " WHERE " + s.serial.name + " = ?" + d.lockNoWait;
}

std::string mark(const TableShape& s, const SqlDialect& d) {
    return "UPDATE " + s.table + markedValues(s, d) + " WHERE " + s.serial.name + " = ? RETURNING " +
           orNull(d.rowVersion) + ", " + orNull(d.transactionId);
}

SqlParameters markParameters(const TableShape& s, const std::string& station, const std::string& serial) {
    SqlParameters parameters;
    if (s.station) parameters.push_back(station);
    parameters.push_back(serial);
    return parameters;
}

std::string restore(const TableShape& s, const SqlDialect& d) {
    std::string text = "UPDATE " + s.table + " SET " + s.flag.name + " = " + parameterFor(s.flag);
    if (s.time) text += ", " + s.time.name + " = " + parameterFor(s.time);
    if (s.station) text += ", " + s.station.name + " = " + parameterFor(s.station);
    return text + " WHERE " + (s.key ? s.key.name + " = " + parameterFor(s.key) : s.serial.name + " = ?") + " AND " +
           burnedSql(s.flag.name) + " AND " + orNull(d.rowVersion) + " = ? RETURNING " + orNull(d.transactionId);
}

SqlParameters restoreParameters(const TableShape& s, const std::optional<std::string>& flag,
                                const std::optional<std::string>& time, const std::optional<std::string>& station,
                                const std::optional<std::string>& keyOrSerial,
                                const std::optional<std::string>& version) {
    SqlParameters parameters{flag};
    if (s.time) parameters.push_back(time);
    if (s.station) parameters.push_back(station);
    parameters.push_back(keyOrSerial);
    parameters.push_back(version);
    return parameters;
}

std::string flagOf(const TableShape& s, const SqlDialect& d) {
    return "SELECT " + s.flag.name + " FROM " + s.table + " WHERE " + s.serial.name + " = ? ORDER BY " + s.order +
           d.firstRowOnly;
}

std::string freeCount(const TableShape& s, const SqlDialect& d) {
    return "SELECT COUNT(DISTINCT r." + s.serial.name + ") FROM " + s.table + " r WHERE " + offeredRow(s, d);
}

std::string stats(const TableShape& s) {
    const std::string& f = s.flag.name;
    return "SELECT COUNT(*), COUNT(CASE WHEN " + freeSql(f) + " THEN 1 END), COUNT(CASE WHEN " + burnedSql(f) +
           " THEN 1 END), COUNT(CASE WHEN " + f + " IS NULL THEN 1 END) FROM " + s.table;
}

std::string lockTable(const TableShape& s, const SqlDialect& d) { return filled(d.lockTable, s.table); }

std::string serialPresent(const TableShape& s, const SqlDialect& d) {
    return "SELECT 1 FROM " + s.table + " WHERE " + s.serial.name + " = ?" + d.firstRowOnly;
}

std::string insertRow(const TableShape& s) {
    return "INSERT INTO " + s.table + " (" + s.serial.name + ", " + s.flag.name + ") VALUES (?, " +
           parameterFor(s.flag) + ")";
}

std::string serverStarted(const SqlDialect& d) {
    return d.serverStarted ? std::string("SELECT ") + d.serverStarted : std::string();
}

std::string transactionId(const SqlDialect& d) {
    return d.transactionId ? std::string("SELECT ") + d.transactionId : std::string();
}

}  // namespace serials::sql
