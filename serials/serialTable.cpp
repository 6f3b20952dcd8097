/*
 * Turns a workbook's records into the list's rows. It finds sheet1, takes the first row holding a
 * value as the header, looks up the serial and flag columns there and pairs the cells below by
 * row. The rows hold indexes into the sheet's cells, not copies, so those cells must keep their
 * order. A missing sheet, header or column, or two records for one serial or flag cell, throws
 * BadWorkbook.
 */
#include "serialTable.h"

#include <algorithm>

#include "errorTexts.h"

namespace serials {
namespace {

// Folds ASCII letters only, whatever the locale: "SHEET1" matches, while "Sheet10" fails on its
// length.
bool isSheet1(const SheetEntry& s) {
    if (s.kind != 0 || s.name.size() != 6) return false;
    std::string lower = s.name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == "sheet1";
}

std::string trimmed(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t lead = 0;
    while (lead < s.size() && blank(s[lead])) ++lead;
    return s.substr(lead);
}

}  // namespace

SerialTable readSerialTable(const std::vector<Record>& records) {
    SerialTable t;
    t.globals = readGlobals(records);
    const auto sheet = std::find_if(t.globals.sheets.begin(), t.globals.sheets.end(), isSheet1);
    if (sheet == t.globals.sheets.end()) throw BadWorkbook(texts::noSheet1);
    t.sheetIndex = static_cast<std::size_t>(sheet - t.globals.sheets.begin());
    t.sheet = readSheet(records, sheet->position, t.globals.sharedStrings);
    const std::vector<Cell>& cells = t.sheet.cells;

    // The header is the first row holding any value.
    const Cell* first = nullptr;
    for (const Cell& c : cells) {
        if (!isEmpty(c.value) && (!first || c.row < first->row)) first = &c;
    }
    if (!first) throw BadWorkbook(texts::noHeader);
    t.headerRow = first->row;
    const auto column = [&](const char* name) {
        const Cell* found = nullptr;
        for (const Cell& c : cells) {
            // Where a name stands twice in the header, the leftmost column wins.
            if (c.row == t.headerRow && trimmed(plainText(c.value)) == name && (!found || c.col < found->col)) found = &c;
        }
        if (!found) throw BadWorkbook(texts::noColumn(name));
        return found->col;
    };
    t.serialCol = column(kSerialColumn);
    t.flagCol = column(kFlagColumn);

    std::vector<SerialTable::Row> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        if (c.row <= t.headerRow || (c.col != t.serialCol && c.col != t.flagCol)) continue;
        SerialTable::Row r;
        r.row = c.row;
        (c.col == t.serialCol ? r.serial : r.flag) = i;
        rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
    // Sorting has put a row's cells side by side. Row 5 with its serial in cell 10 and its flag in
    // cell 11 arrives as two entries and leaves as one; a second serial for row 5 would find 10
    // already there and throw.
    for (const SerialTable::Row& r : rows) {
        if (t.rows.empty() || t.rows.back().row != r.row) {
            t.rows.push_back(r);
            continue;
        }
        SerialTable::Row& merged = t.rows.back();
        std::size_t& into = r.serial != SerialTable::kNoCell ? merged.serial : merged.flag;
        if (into != SerialTable::kNoCell) throw BadWorkbook(texts::corrupt("同一单元格有两条记录"));
        into = r.serial != SerialTable::kNoCell ? r.serial : r.flag;
    }
    // Has to follow the merging, since a flag cell may come before its row's serial.
    std::erase_if(t.rows, [&](const SerialTable::Row& r) {
        return r.serial == SerialTable::kNoCell || isEmpty(cells[r.serial].value);
    });
    return t;
}

}  // namespace serials
