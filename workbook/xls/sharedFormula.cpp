#include "workbook/xls/sharedFormula.h"

#include <map>
#include <vector>

#include "workbook/xls/bytes.h"
#include "workbook/xls/sheetCells.h"

namespace serials {
namespace {

constexpr std::uint16_t kSharedFlag = 0x0008;  // FORMULA's fShrFmla
constexpr std::size_t kRgce = 22;  // where a FORMULA's parsed expression starts

}  // namespace

CellPlace placeOf(const Record& formula) { return {le16(formula.body, 0), le16(formula.body, 2)}; }

std::optional<CellPlace> sharedFormulaOf(const Record& formula) {
    const std::string_view b = formula.body;
    if (b.size() < kRgce + 5 || !(le16(b, 14) & kSharedFlag) || static_cast<std::uint8_t>(b[kRgce]) != ptg::Exp) {
        return std::nullopt;
    }
    return CellPlace{le16(b, kRgce + 1), le16(b, kRgce + 3)};
}

std::optional<SharedRange> sharedRange(const Record& shrfmla) {
    const std::string_view b = shrfmla.body;
    if (b.size() < 10) return std::nullopt;
    return SharedRange{le16(b, 0), le16(b, 2), static_cast<std::uint8_t>(b[4]), static_cast<std::uint8_t>(b[5])};
}

std::string pointedAt(const Record& formula, CellPlace first) {
    std::string body(formula.body);
    put16(body, kRgce + 1, first.row);
    put16(body, kRgce + 3, first.col);
    return makeRecord(rt::Formula, body);
}

std::string startingAt(const Record& shrfmla, CellPlace first, unsigned left) {
    std::string body(shrfmla.body);
    put16(body, 0, first.row);
    body[4] = static_cast<char>(first.col);
    const auto uses = static_cast<unsigned char>(body[7]);
    body[7] = static_cast<char>(uses > left ? uses - left : 0);
    return makeRecord(rt::ShrFmla, body);
}

std::string sharedFormulaFaults(std::string_view stream, std::uint32_t position) {
    std::map<std::pair<int, int>, SharedRange> ranges;   // by their first cell
    std::vector<std::pair<CellPlace, CellPlace>> cells;  // each shared formula's cell and the first it points at
    std::optional<Record> previous;
    SheetWalk walk(stream, position);
    for (Record r; walk.next(r); previous = r) {
        if (r.type == rt::Formula && r.body.size() >= kRgce) {
            if (const auto first = sharedFormulaOf(r)) cells.push_back({placeOf(r), *first});
        } else if (r.type == rt::ShrFmla) {
            const auto range = sharedRange(r);
            if (!range || !previous || previous->type != rt::Formula || previous->body.size() < 4 ||
                placeOf(*previous) != range->first()) {
                return "a SHRFMLA record not right after its first cell";
            }
            ranges[{range->firstRow, range->firstCol}] = *range;
        }
    }
    for (const auto& [cell, first] : cells) {
        const auto range = ranges.find({first.row, first.col});
        if (range == ranges.end() || !range->second.holds(cell)) {
            return "row " + std::to_string(cell.row) + " points at no shared formula holding it";
        }
    }
    return "";
}

}  // namespace serials
