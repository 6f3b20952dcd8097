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
    const char* now;           // the server's current date and time
    const char* lockTable;     // locks a table (%s) against writers until the end of the transaction
    const char* busyState;     // SQLSTATE of a lock that NOWAIT did not get
    const char* noTableState;  // SQLSTATE of an unknown table
};

// nullptr: a server this program does not know.
const SqlDialect* dialectFor(std::string_view serverName);

// name as a quoted identifier; a dotted name is schema and table.
std::string quotedName(std::string_view name);

}  // namespace serials
