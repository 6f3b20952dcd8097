/*
 * Runs queries on a serial sheet held in open_; Open() reads the file at path_ anew each time and
 * replaces what was held.
 */
#include "workbookQuery.h"

const serials::SerialSheet& WorkbookQuery::Open() {
    open_ = serials::SerialSheet::read(path_);
    return *open_;
}

serials::PreparedMark WorkbookQuery::PrepareMarkBurned(std::string_view serial) {
    Close();
    return serials::prepareMark(path_, serial);
}

// Reopens before each statement, so the answer reflects the file as it is now.
SheetAnswer RunSheetQuery(WorkbookQuery& query, SheetStatement statement, std::string_view serial) {
    query.Close();
    const serials::SerialSheet& sheet = query.Open();
    switch (statement) {
    case SheetStatement::FirstFreeSerial: {
        auto first = sheet.firstFree();
        return {first ? 1u : 0u, std::move(first)};
    }
    case SheetStatement::FlagOfSerial: return {sheet.count(serial), sheet.flagOf(serial)};
    }
    return {};
}
