// The serial list's rules over sheet1's rows.
#include <algorithm>

#include "errorTexts.h"
#include "fileLayer.h"
#include "flagRules.h"
#include "serialBook.h"
#include "serialTable.h"
#include "workbookFile.h"

namespace serials {

FlagState flagState(const CellValue& flag) {
    if (isEmpty(flag)) return FlagState::Empty;
    if ((flag.kind == ValueKind::Number && flag.number == 1) || (flag.kind == ValueKind::Text && flag.text == "1")) {
        return FlagState::Burned;
    }
    return FlagState::Free;
}

SerialSheet SerialSheet::read(const std::string& path) {
    return parse(fileLayer::readShared(path), path);
}

SerialSheet SerialSheet::parse(std::string_view fileBytes, const std::string& nameForErrors) {
    try {
        const WorkbookFile wb(fileBytes);
        const SerialTable table = readSerialTable(wb.records);
        SerialSheet sheet;
        sheet.rows_.reserve(table.rows.size());
        for (const SerialTable::Row& r : table.rows) {
            const CellValue flag = table.flagOf(r);
            sheet.rows_.push_back({table.serialOf(r), plainText(flag), flagState(flag)});
        }
        return sheet;
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(nameForErrors, e.what()));
    }
}

std::optional<std::string> SerialSheet::firstFree() const {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [](const SerialRow& r) { return r.state == FlagState::Free; });
    if (row == rows_.end()) return std::nullopt;
    return row->serial;
}

std::optional<std::string> SerialSheet::flagOf(std::string_view serial) const {
    const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const SerialRow& r) { return r.serial == serial; });
    if (row == rows_.end()) return std::nullopt;
    return row->flag;
}

SheetStats SerialSheet::stats() const {
    SheetStats s;
    s.rows = rows_.size();
    for (const SerialRow& r : rows_) {
        s.free += r.state == FlagState::Free;
        s.burned += r.state == FlagState::Burned;
        s.empty += r.state == FlagState::Empty;
    }
    return s;
}

}  // namespace serials
