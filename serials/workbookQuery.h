// qrySel: the window's connection to the serial-number workbook, and the statements the window
// runs on it. The engine reads and updates the file itself, so the connection is the workbook's
// path (UTF-8); until the operator picks one it is the initial path. Every statement reads
// sheet1 as it is on disk now, and a serial travels as a parameter, never as statement text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serialBook.h"

class WorkbookQuery {
public:
    static constexpr const char* InitialPath = "e:\\testA.xls";

    void Close() { open_.reset(); }
    void SetConnection(std::string path) {
        Close();
        path_ = std::move(path);
    }
    const std::string& Path() const { return path_; }

    // A statement that returns rows: sheet1 as it is now, kept until the next Close.
    const serials::SerialSheet& Open();
    // A statement that returns none, worked out in full before it runs: marking every row of
    // `serial` burned. Running it is the PreparedMark's commit().
    serials::PreparedMark PrepareMarkBurned(std::string_view serial);

private:
    std::string path_ = InitialPath;
    std::optional<serials::SerialSheet> open_;
};

// The statements that return rows.
enum class SheetStatement {
    FirstFreeSerial,  // the first row whose flag is free: its serial
    FlagOfSerial,     // the rows holding the serial: their count, the first one's flag
};

struct SheetAnswer {
    std::size_t rows = 0;              // rows found
    std::optional<std::string> value;  // the first row's answer, when there is a row
};

// Closes the query, then runs the statement with `serial` as its parameter. Errors of the
// workbook (serials::WorkbookError) are not caught here.
SheetAnswer RunSheetQuery(WorkbookQuery& query, SheetStatement statement, std::string_view serial = {});
