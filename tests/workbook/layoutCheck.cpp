#include "tests/workbook/layoutCheck.h"

#include <map>
#include <set>
#include <vector>

#include "workbook/xls/biffRecords.h"
#include "workbook/xls/bytes.h"
#include "workbook/xls/workbookFile.h"

using namespace serials;

namespace {

// Record types whose body starts with a row and a column number; the checks below read both
// without looking at the type again.
bool isCell(std::uint16_t t) {
    return t == rt::Number || t == rt::Rk || t == rt::MulRk || t == rt::LabelSst || t == rt::Label || t == rt::Blank ||
           t == rt::MulBlank || t == rt::BoolErr || t == rt::Formula || t == rt::RString;
}

}  // namespace

std::string layoutProblems(const std::string& fileBytes) {
    const WorkbookFile wb(fileBytes);
    std::vector<Record> recs;
    RecordWalk walk(wb.stream());
    for (Record r; walk.next(r);) recs.push_back(r);
    std::map<std::size_t, std::size_t> at;  // offset -> record index
    for (std::size_t i = 0; i < recs.size(); ++i) at[recs[i].offset] = i;
    // A position counts only if a record of the wanted type starts exactly there; one that lands
    // inside a record fails.
    const auto recordAt = [&](std::size_t offset, std::uint16_t type) {
        const auto it = at.find(offset);
        return it != at.end() && recs[it->second].type == type;
    };
    std::string problems;
    // The first EOF ends the workbook globals, and the BOUNDSHEET records stand before it.
    for (std::size_t i = 0; i < recs.size() && recs[i].type != rt::Eof; ++i) {
        if (recs[i].type != rt::BoundSheet) continue;
        const std::size_t bof = le32(recs[i].body, 0);
        if (!recordAt(bof, rt::Bof)) {
            problems += "BOUNDSHEET points to no BOF; ";
            continue;
        }
        std::size_t k = at[bof] + 1;
        // Zero until DIMENSIONS is read, so a cell placed before that record is reported as
        // outside it.
        std::uint32_t dimFirstRow = 0, dimEndRow = 0, dimFirstCol = 0, dimEndCol = 0;
        std::map<int, std::pair<int, int>> rowRanges;
        // Depth starts at 1 inside the sheet's BOF. An embedded substream, such as a chart, raises
        // it to 2 and is passed over; the sheet's own EOF brings it to 0 and ends the loop.
        for (int depth = 1; k < recs.size() && depth > 0; ++k) {
            const Record& r = recs[k];
            depth += r.type == rt::Bof;
            depth -= r.type == rt::Eof;
            if (depth != 1) continue;
            if (r.type == rt::Index) {
                if (!recordAt(le32(r.body, 12), rt::DefColWidth)) problems += "INDEX misses DEFCOLWIDTH; ";
                for (std::size_t f = 16; f + 4 <= r.body.size(); f += 4) {
                    if (!recordAt(le32(r.body, f), rt::DbCell)) problems += "INDEX misses a DBCELL; ";
                }
            } else if (r.type == rt::DbCell) {
                // DBCELL stores a distance backwards from itself, not a stream position.
                const std::size_t firstRow = r.offset - le32(r.body, 0);
                if (!recordAt(firstRow, rt::Row)) {
                    problems += "DBCELL misses its first ROW; ";
                    continue;
                }
                // The first entry counts from the end of the first ROW, each later one from the
                // previous row's first cell. With two 20-byte ROWs from 1000, p starts at 1020;
                // entries 20 and 36 lead to 1040 and 1076.
                std::size_t p = recs[at[firstRow]].end();
                int lastRow = -1;
                for (std::size_t f = 4; f + 2 <= r.body.size(); f += 2) {
                    p += le16(r.body, f);
                    const auto it = at.find(p);
                    // Rows must rise from entry to entry; the start value -1 lets row 0 pass.
                    if (it == at.end() || !isCell(recs[it->second].type) || le16(recs[it->second].body, 0) <= lastRow) {
                        problems += "DBCELL misses a row's first cell; ";
                        break;
                    }
                    lastRow = le16(recs[it->second].body, 0);
                    // The first cell of its row: no cell of that row before it.
                    const Record& before = recs[it->second - 1];
                    if (isCell(before.type) && le16(before.body, 0) == lastRow) problems += "DBCELL skips a cell; ";
                }
            } else if (r.type == rt::Dimensions) {
                dimFirstRow = le32(r.body, 0);
                dimEndRow = le32(r.body, 4);
                dimFirstCol = le16(r.body, 8);
                dimEndCol = le16(r.body, 10);
            } else if (r.type == rt::Row) {
                // The end column is exclusive, as in DIMENSIONS: a row with cells in columns 0 and
                // 1 stores 0 and 2.
                rowRanges[le16(r.body, 0)] = {le16(r.body, 2), le16(r.body, 4)};
            } else if (isCell(r.type)) {
                const int row = le16(r.body, 0), first = le16(r.body, 2);
                // A multiple-cell record ends with its last column, in the final two bytes of the
                // body.
                const int last =
                    (r.type == rt::MulRk || r.type == rt::MulBlank) ? le16(r.body, r.body.size() - 2) : first;
                if (row < int(dimFirstRow) || row >= int(dimEndRow) || first < int(dimFirstCol) ||
                    last >= int(dimEndCol)) {
                    problems += "a cell outside DIMENSIONS; ";
                }
                const auto range = rowRanges.find(row);
                // Cells of a row without a ROW record before them are not held against any range.
                if (range != rowRanges.end() && (first < range->second.first || last >= range->second.second)) {
                    problems += "a cell outside its ROW; ";
                }
            }
        }
    }
    return problems;
}
