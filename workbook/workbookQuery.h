// qrySel: the window's connection to the serial-number workbook, and the statements run on it.
// The engine reads and updates the file itself, so the connection is the workbook's path (UTF-8);
// until the operator picks one it is the initial path. Every statement reads sheet1 as it is on
// disk now, and a serial travels as a parameter, never as statement text.
//
// It is the workbook kind of serial list: the write protocol (writeSerial.h) claims serials
// through it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serials/serialList.h"
#include "workbook/serialBook.h"

class WorkbookQuery : public serials::SerialList {
public:
    // The list before the operator picks one: a station that keeps its workbook at this fixed
    // place works without a pick. Nothing there means no list at all, and a serial is then
    // written unchecked (claim() gives nullptr).
    static constexpr const char* InitialPath = "e:\\testA.xls";

    // The workbook the operator picked.
    void SetConnection(std::string path) {
        path_ = std::move(path);
        picked_ = true;
        leftAtNext_.reset();
    }
    const std::string& Path() const { return path_; }

    std::optional<std::string> nextFree() override;
    // Holds the workbook's lock from the claim to its end, and prepares the mark from the same
    // read that judges the serial. No workbook at all (none picked and none at the initial path)
    // is no list: nullptr.
    std::unique_ptr<serials::SerialClaim> claim(std::string_view serial) override;
    // Right after nextFree(), the count of the same read (the window asks for both at once, and
    // the workbook is read once for them); otherwise the workbook as it is on disk now.
    std::optional<std::size_t> freeCount() override;

private:
    std::string path_ = InitialPath;
    bool picked_ = false;
    std::optional<std::size_t> leftAtNext_;  // the count of nextFree()'s read, until asked or a claim
};

// The statements that return rows.
enum class SheetStatement {
    FirstFreeSerial,  // the first free serial
};

struct SheetAnswer {
    std::size_t rows = 0;              // rows found
    std::optional<std::string> value;  // the first row's answer, when there is a row
};

// Runs the statement on the workbook as it is on disk now. Errors of the workbook
// (serials::WorkbookError) are not caught here.
SheetAnswer RunSheetQuery(WorkbookQuery& query, SheetStatement statement);
// The same on a sheet already read.
SheetAnswer RunSheetQuery(const serials::SerialSheet& sheet, SheetStatement statement);
