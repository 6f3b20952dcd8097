// The SQL that differs between database servers, one row per server, chosen by the name the
// driver reports (SQL_DBMS_NAME). Everything else the database list says is plain SQL.
#pragma once

#include <string>
#include <string_view>

namespace serials {

struct SqlDialect {
    const char* serverName;    // SQL_DBMS_NAME as the driver reports it
    const char* lockNoWait;    // after a SELECT: lock its rows, fail at once if another holds one
    const char* skipLocked;    // after a SELECT: lock its rows, leaving out rows another holds
    const char* firstRowOnly;  // after ORDER BY: one row
    // Ends a subquery so that it is checked for each candidate row through the index on the
    // serial, not turned into a join over every burned row of the table.
    const char* perRowSubquery;
    const char* now;            // the server's current date and time
    const char* lockTable;      // locks a table (%s) against writers until the end of the transaction
    const char* textOf;         // an expression (%s) as plain text: padded types without their padding
    const char* busyState;      // SQLSTATE of a lock that NOWAIT or the lock wait's bound did not get
    const char* timedOutState;  // SQLSTATE of a statement that ran past its bound
    const char* noTableState;   // SQLSTATE of an unknown table
    // Bounds the session's waits: run once per connection with two parameters, the longest wait
    // for a lock and the longest run of a statement, in milliseconds.
    const char* boundWaits;
    // KEY=value;… added to the connection string of a driver whose name holds serverName, each
    // unless the data source sets it itself: every failure here ends its transaction, so a
    // driver's own savepoint before each statement is a round trip for nothing; and no driver
    // log of statements and serials, whatever the system's driver settings say.
    const char* driverSettings;
    // What tells one change of a row from every other: a column (or expression) whose value a
    // row gets anew with each update, which no other transaction can give it. An undo compares
    // it, so that it puts back only its own mark. nullptr: the server has none, and a mark
    // refused by the phone stays burned (a gap) rather than be undone blind.
    const char* rowVersion;
    // The open transaction's id, as text, to ask after it once its COMMIT's reply is lost.
    const char* transactionId;
    // When the server started, as text. A transaction's id is the server's word only while the
    // server runs: a crash can take a transaction that never reached the log, and its id is
    // given out again after the restart. So an outcome is asked after only of the same run.
    const char* serverStarted;
    // Asks what became of a transaction (one parameter, its id): 1 committed, 0 rolled back,
    // NULL still running or no longer known. nullptr: the server cannot tell.
    const char* transactionStatus;
    // Whether an UPDATE can run inside WITH and hand the rows it changed to the rest of the
    // statement: then a take locks, judges and marks its serial in one statement.
    bool updateInWith;
};

// nullptr: a server this program does not know.
const SqlDialect* dialectFor(std::string_view serverName);

// The driver settings for a driver of this name ("" when none is known).
const SqlDialect* dialectForDriver(std::string_view driverName);

// name as a quoted identifier; a dotted name is schema and table.
std::string quotedName(std::string_view name);
// A dialect's pattern with `%s` filled in.
std::string filled(std::string_view pattern, std::string_view value);

}  // namespace serials
