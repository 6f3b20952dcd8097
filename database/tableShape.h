// The shape of the serial table as the list finds it on each connection: its quoted name, the
// columns the list reads and writes (序列号, 标志, and where present 烧录时间 and 工位), the column
// that tells its rows apart, and the order the rows are taken in.
#pragma once

#include <string>

#include "database/odbcCalls.h"
#include "database/sqlDialects.h"

namespace serials {

// A column of the table: its quoted name and the type a parameter standing for its values is cast to.
struct Column {
    std::string name, type;
    explicit operator bool() const { return !name.empty(); }
};

struct TableShape {
    std::string table, order;
    Column serial, flag, time, station;
    Column key;  // a column that tells the rows apart (a single-column primary key, else id); may be none
};

// Reads the table's columns and key, and ends the transaction that read them. Throws
// SerialListError for a table that is not there, a column missing, or a flag column that cannot
// hold the number 1; OdbcFailure for what the driver reports.
TableShape probeShape(OdbcConnection& connection, const SqlDialect& dialect, const std::string& table);

}  // namespace serials
