// An ODBC File DSN (.dsn), as the system's ODBC administrator writes it: an [ODBC] section of
// KEY=value lines (DRIVER=, SERVER=, PORT=, DATABASE=, UID=, PWD=, …) and, for this program, an
// optional [Brasklet] section naming the table (Table=). The file is read here, not by the
// driver manager, so it works the same where the driver manager cannot open a Windows path.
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

    std::string value(std::string_view key) const;  // "" when absent; keys ignore case
    // KEY=value;… for SQLDriverConnect; values with ; or braces are braced.
    std::string connectionString() const;
    // Texts that must never reach the operator or a log: the password.
    std::vector<std::string> secrets() const;
};

// Whether a chosen file is a data source file rather than a workbook: its name ends in .dsn.
bool isDataSourceFile(std::string_view path);

// Reads and checks the file. Throws SerialListError naming the file: missing, unreadable, no
// [ODBC] section, no DRIVER=.
DataSourceFile readDataSourceFile(const std::string& path);
// The same from the file's text (UTF-8, UTF-8 with a BOM, or UTF-16LE with a BOM).
DataSourceFile parseDataSourceFile(std::string_view bytes, const std::string& path);

}  // namespace serials
