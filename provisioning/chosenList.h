// qrySel as the window holds it: the serial list of the kind the chosen file names. A data
// source file (.dsn) opens the database list; anything else, and the initial path before any
// choice, is the workbook.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/odbcList.h"
#include "workbook/workbookQuery.h"

class ChosenList : public serials::SerialList {
public:
    void SetConnection(std::string path);

    std::optional<std::string> nextFree() override { return list().nextFree(); }
    std::unique_ptr<serials::SerialClaim> claim(std::string_view serial) override { return list().claim(serial); }
    std::optional<std::size_t> freeCount() override { return list().freeCount(); }
    // The chosen file's path: the workbook's (the initial one before any choice) or the .dsn's.
    const std::string& Path() const { return database_ ? database_->Path() : workbook_.Path(); }

private:
    serials::SerialList& list() { return database_ ? static_cast<serials::SerialList&>(*database_) : workbook_; }

    WorkbookQuery workbook_;
    std::unique_ptr<serials::DatabaseList> database_;
};
