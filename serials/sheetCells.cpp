/*
 * Turns the records of one worksheet into a flat list of cells. readSheet finds the sheet's BOF by
 * its offset, walks to the matching EOF and hands the records that are neither ROW nor DIMENSIONS
 * to a SheetReader, which decodes the cell types and ignores the others. Each cell keeps the index
 * of its record and of the last record belonging to it, so that both can be found again in the
 * same record list. A record too short for its type ends the reading with BadWorkbook.
 */
#include "sheetCells.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "errorTexts.h"

namespace serials {
namespace {

constexpr std::uint16_t kWorksheet = 0x0010;

[[noreturn]] void fail(std::string_view detail) { throw BadWorkbook(texts::corrupt(detail)); }

// Must come before the fixed offsets of a body are read.
void need(const Record& r, std::size_t size) {
    if (r.body.size() < size) fail("单元格记录过短");
}

// Copies the bits with memcpy, since reading an integer through a double pointer would be
// undefined behaviour.
double ieee(std::string_view b, std::size_t at) {
    const std::uint64_t bits = le64(b, at);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// These records belong to the FORMULA before them, so they extend its group. readSheet still
// passes them to cellRecord afterwards, where they match no case and add no cell.
bool followsFormula(std::uint16_t type) {
    return type == rt::String || type == rt::ShrFmla || type == rt::Array || type == rt::Table || type == rt::Continue;
}

// Holds references only: the records and the shared strings must outlive it, as they do within
// readSheet.
class SheetReader {
public:
    SheetReader(const std::vector<Record>& records, const std::vector<std::string>& sst)
        : records_(records), sst_(sst) {}

    // Appends the cells of record i: none for a type that holds no cell, several for MULRK and
    // MULBLANK. Each case checks the length, then finds the end of the group, then adds, because
    // add reads the value of last that groupEnd leaves.
    void cellRecord(std::size_t i, SheetContent& sheet) {
        const Record& r = records_[i];
        std::size_t last = i;
        // Moves last over the records that continue this one. Without a formula only CONTINUE
        // counts; with none following, last stays i.
        const auto groupEnd = [&](bool formula) {
            while (last + 1 < records_.size() &&
                   (formula ? followsFormula(records_[last + 1].type) : records_[last + 1].type == rt::Continue)) {
                ++last;
            }
        };
        // xfAt is the body offset of the cell's format index, which differs from cell to cell in
        // the MUL records.
        const auto add = [&](std::size_t col, std::size_t xfAt, CellValue v, std::size_t slot = 0, bool formula = false) {
            Cell c;
            c.row = le16(r.body, 0);
            c.col = static_cast<std::uint16_t>(col);
            c.xf = le16(r.body, xfAt);
            c.value = std::move(v);
            c.record = i;
            c.slot = slot;
            c.lastOfGroup = last;
            c.formula = formula;
            sheet.cells.push_back(std::move(c));
        };
        switch (r.type) {
            case rt::Number:
                need(r, 14);
                groupEnd(false);
                add(le16(r.body, 2), 4, {ValueKind::Number, ieee(r.body, 6), {}});
                break;
            case rt::Rk:
                need(r, 10);
                groupEnd(false);
                add(le16(r.body, 2), 4, {ValueKind::Number, rkValue(le32(r.body, 6)), {}});
                break;
            case rt::MulRk: {
                need(r, 6);
                groupEnd(false);
                // The 6 fixed bytes are row, first column and last column; each cell takes 6 more,
                // a format index and an RK number. A body of 18 bytes with first column 3 gives 2
                // cells, in columns 3 and 4, with formats at 4 and 10 and numbers at 6 and 12.
                const std::size_t first = le16(r.body, 2), count = (r.body.size() - 6) / 6;
                for (std::size_t k = 0; k < count; ++k) {
                    add(first + k, 4 + 6 * k, {ValueKind::Number, rkValue(le32(r.body, 6 + 6 * k)), {}}, k);
                }
                break;
            }
            case rt::Blank:
                need(r, 6);
                groupEnd(false);
                add(le16(r.body, 2), 4, {});
                break;
            case rt::MulBlank: {
                need(r, 6);
                groupEnd(false);
                // Blank cells have only a 2-byte format index each: a body of 12 bytes gives 3
                // cells, with formats at 4, 6 and 8.
                const std::size_t first = le16(r.body, 2), count = (r.body.size() - 6) / 2;
                for (std::size_t k = 0; k < count; ++k) add(first + k, 4 + 2 * k, {}, k);
                break;
            }
            case rt::LabelSst: {
                need(r, 10);
                groupEnd(false);
                const std::uint32_t index = le32(r.body, 6);
                if (index >= sst_.size()) fail("单元格引用了不存在的共享字符串");
                add(le16(r.body, 2), 4, {ValueKind::Text, 0, sst_[index]});
                break;
            }
            case rt::Label:
            case rt::RString: {
                need(r, 6);
                groupEnd(false);
                std::size_t at = 6;
                add(le16(r.body, 2), 4, {ValueKind::Text, 0, unicodeString(r.body, at)});
                break;
            }
            case rt::BoolErr:
                need(r, 8);
                groupEnd(false);
                // Byte 7 tells an error from a boolean; byte 6 holds the boolean itself.
                add(le16(r.body, 2), 4,
                    r.body[7] ? CellValue{ValueKind::Error, 0, {}}
                              : CellValue{ValueKind::Bool, r.body[6] ? 1.0 : 0.0, {}});
                break;
            case rt::Formula:
                need(r, 20);
                // Has to run before formulaResult, which searches for the STRING record only up to
                // last.
                groupEnd(true);
                add(le16(r.body, 2), 4, formulaResult(r, i, last), 0, true);
                break;
            default: break;
        }
    }

private:
    // A formula cell counts by the result cached with it; a text result follows in a STRING record.
    CellValue formulaResult(const Record& r, std::size_t i, std::size_t last) const {
        // The cached result fills bytes 6 to 13. 0xFFFF in the last two means it is no number, and
        // byte 6 then gives its kind.
        if (le16(r.body, 12) != 0xFFFF) return {ValueKind::Number, ieee(r.body, 6), {}};
        switch (static_cast<unsigned char>(r.body[6])) {
            case 0: {
                for (std::size_t k = i + 1; k <= last; ++k) {
                    // Another record, such as SHRFMLA, may stand between the formula and its text.
                    if (records_[k].type != rt::String) continue;
                    ContinuedReader in(records_, k);
                    const std::uint16_t count = in.u16();
                    const std::uint8_t options = in.u8();
                    // Bit 0 of the options is set for 2-byte characters, so the compressed
                    // argument is its negation.
                    return {ValueKind::Text, 0, in.chars(count, !(options & 0x01))};
                }
                return {ValueKind::Text, 0, {}};  // no STRING record: read as an empty text
            }
            case 1: return {ValueKind::Bool, r.body[8] ? 1.0 : 0.0, {}};
            case 2: return {ValueKind::Error, 0, {}};
            default: return {ValueKind::Text, 0, {}};
        }
    }

    const std::vector<Record>& records_;
    const std::vector<std::string>& sst_;
};

}  // namespace

SheetContent readSheet(const std::vector<Record>& records, std::uint32_t position,
                       const std::vector<std::string>& sharedStrings) {
    // The binary search relies on the records being sorted by offset. It yields the first record
    // at or after the position, so the offset must still be compared for equality.
    const auto bof = std::lower_bound(records.begin(), records.end(), position,
                                      [](const Record& r, std::uint32_t p) { return r.offset < p; });
    if (bof == records.end() || bof->offset != position || bof->type != rt::Bof || bof->body.size() < 4 ||
        le16(bof->body, 2) != kWorksheet) {
        fail("工作表的位置无效");
    }
    SheetContent sheet;
    sheet.bof = static_cast<std::size_t>(bof - records.begin());
    SheetReader reader(records, sharedStrings);
    int depth = 1;  // charts embedded in the sheet bring their own BOF ... EOF
    std::size_t i = sheet.bof + 1;
    // The sheet's own EOF takes depth to 0; i is still incremented before the loop ends, which
    // leaves it one past that record. Records of an embedded chart are seen at depth 2 and
    // skipped.
    for (; i < records.size() && depth > 0; ++i) {
        const Record& r = records[i];
        if (r.type == rt::Bof) ++depth;
        if (r.type == rt::Eof) --depth;
        if (depth != 1) continue;
        if (r.type == rt::Row) {
            if (r.body.size() < 6) fail("行记录过短");
            sheet.rowRecords.push_back(i);
        } else if (r.type == rt::Dimensions) {
            if (r.body.size() < 12) fail("工作表范围记录过短");
            sheet.dimensions = i;
        } else {
            reader.cellRecord(i, sheet);
        }
    }
    sheet.end = i;
    return sheet;
}

}  // namespace serials
