// An ODBC File DSN (.dsn), as the system's ODBC administrator writes it: an [ODBC] section of
// KEY=value lines (DRIVER=, SERVER=, PORT=, DATABASE=, UID=, PWD=, …) and, for this program, an
// optional [Brasklet] section naming the table (Table=) and the bounds of the waits on the
// server (LockTimeout=, StatementTimeout=, in seconds). The file is read here, not by the driver
// manager, so it works the same where the driver manager cannot open a Windows path.
//
// Portable: no Windows header here. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serials {

struct DataSourceFile {
    std::string path;                                       // the file, for messages
    std::vector<std::pair<std::string, std::string>> odbc;  // the [ODBC] keys in file order
    std::string table = "sheet1";
    // The longest a statement waits for a lock another session holds (maintenance on the table,
    // say), and the longest it runs: past them the list is busy, and the operator clicks again.
    // Short enough that a station's window is never left frozen.
    int lockTimeoutMs = 3000;
    int statementTimeoutMs = 5000;

    std::string value(std::string_view key) const;  // "" when absent; keys ignore case
    // KEY=value;… for SQLDriverConnect; values with ; or braces are braced, so that no value
    // adds a key. Throws SerialListError naming the file when it is longer than a connection
    // string may be.
    std::string connectionString() const;
    // Texts that must never reach the operator or a log: the password.
    std::vector<std::string> secrets() const;
};

// Whether a chosen file is a data source file rather than a workbook: its name ends in .dsn.
bool isDataSourceFile(std::string_view path);

// The longest connection string drivers are made for.
inline constexpr std::size_t kMaxConnectionString = 1024;

// Reads and checks the file. Throws SerialListError naming the file: missing, unreadable, no
// [ODBC] section, no DRIVER= or one that is not a driver's name, a bound that is no number of
// seconds.
DataSourceFile readDataSourceFile(const std::string& path);
// The same from the file's text (UTF-8, UTF-8 with a BOM, or UTF-16LE with a BOM).
DataSourceFile parseDataSourceFile(std::string_view bytes, const std::string& path);

}  // namespace serials
