#include "workbookQuery.h"

const serials::SerialSheet& WorkbookQuery::Open() {
    open_ = serials::SerialSheet::read(path_);
    return *open_;
}

std::size_t WorkbookQuery::ExecuteMarkBurned(std::string_view serial) { return serials::markSerialBurned(path_, serial); }

SheetAnswer RunSheetQuery(WorkbookQuery& query, SheetStatement statement, std::string_view serial) {
    query.Close();
    switch (statement) {
    case SheetStatement::FirstFreeSerial: {
        auto first = query.Open().firstFree();
        return {first ? 1u : 0u, std::move(first)};
    }
    case SheetStatement::FlagOfSerial: {
        const auto& sheet = query.Open();
        SheetAnswer answer{0, sheet.flagOf(serial)};
        for (const auto& row : sheet.rows()) answer.rows += row.serial == serial;
        return answer;
    }
    case SheetStatement::MarkSerialBurned: return {query.ExecuteMarkBurned(serial), std::nullopt};
    }
    return {};
}
