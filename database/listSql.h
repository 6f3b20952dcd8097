// Every statement the database list runs on the serial table, built in this one place from the
// table's shape and the server's dialect: the offer, the claims, the mark and its undo, the
// counts and the import. Values travel as parameters, never in the text; each statement's
// parameters are listed beside it, in the order it takes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/sqlDialects.h"
#include "database/tableShape.h"

namespace serials {

using SqlParameters = std::vector<std::optional<std::string>>;

// What a claim reads of each of the serial's rows, in this order: enough to judge it and to put
// back what the mark changes. A take that marks as well gives three more: the rows it locked,
// the row version the mark made and the transaction's id.
struct ClaimColumn {
    enum : int { SerialText = 1, Burned, Flag, Key, Time, Station, RowsLocked, MarkVersion, MarkTransaction };
};

namespace sql {

// The first serial the list can offer, in key order, leaving out rows another station holds. No
// parameters.
std::string firstFree(const TableShape& s, const SqlDialect& d);
// Locks the rows of the first free serial, without waiting for one another holds: the claim's
// columns. No parameters.
std::string takeFirstFree(const TableShape& s, const SqlDialect& d);
// Locks, judges and marks the first free serial in one statement, in the open transaction: for
// each row marked, the claim's columns, then the rows locked, the row version the mark made and
// the transaction's id. Marks nothing where a row locked is burned; gives no row where there is
// no free serial. Parameters: takeAndMarkParameters. "" where the dialect cannot, or the table
// has no key to tell its rows apart by.
std::string takeAndMark(const TableShape& s, const SqlDialect& d);
SqlParameters takeAndMarkParameters(const TableShape& s, const std::string& station);
// Locks a serial's rows, without waiting: the claim's columns. Parameter: the serial.
std::string lockSerial(const TableShape& s, const SqlDialect& d);
// Marks every row of a serial burned, with the time and the station where the table has them;
// each row marked gives back the version the mark made and the transaction's id: what the undo
// tells its own mark by, and what is asked after when the COMMIT's reply is lost. Parameters:
// markParameters.
std::string mark(const TableShape& s, const SqlDialect& d);
SqlParameters markParameters(const TableShape& s, const std::string& station, const std::string& serial);
// Puts a row back to what it held (the flag, then the time and the station where the table has
// them), by its key, else by the serial, where it still holds the mark of a row version; gives
// back the transaction's id for each row it changed. Parameters: restoreParameters.
std::string restore(const TableShape& s, const SqlDialect& d);
SqlParameters restoreParameters(const TableShape& s, const std::optional<std::string>& flag,
                                const std::optional<std::string>& time, const std::optional<std::string>& station,
                                const std::optional<std::string>& keyOrSerial,
                                const std::optional<std::string>& version);

// The flag of a serial's first row in key order. Parameter: the serial.
std::string flagOf(const TableShape& s, const SqlDialect& d);
// The distinct serials the list can still offer. No parameters.
std::string freeCount(const TableShape& s, const SqlDialect& d);
// The rows, the free, the burned and the empty ones. No parameters.
std::string stats(const TableShape& s);

// The import: the table locked against writers; whether a serial is there (parameter: the
// serial); a row added (parameters: the serial and its flag).
std::string lockTable(const TableShape& s, const SqlDialect& d);
std::string serialPresent(const TableShape& s, const SqlDialect& d);
std::string insertRow(const TableShape& s);

// The session's own: when the server started, and the open transaction's id ("" where the
// dialect has none). The bounds of its waits and the outcome of a transaction are the dialect's
// own statements (SqlDialect::boundWaits, transactionStatus).
std::string serverStarted(const SqlDialect& d);
std::string transactionId(const SqlDialect& d);

}  // namespace sql
}  // namespace serials
