// The cells of a worksheet substream, read where they stand: a cell is found by its record's
// place in the stream (and its place within a record that holds several), and its value is
// decoded only when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "workbook/cellValue.h"
#include "workbook/xls/biffRecords.h"
#include "workbook/xls/workbookGlobals.h"

namespace serials {

struct CellRef {
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t record = kNone;  // stream offset of the cell's record
    std::uint16_t slot = 0;        // its place within a MULRK or MULBLANK record
    bool exists() const { return record != kNone; }
};

// What a cell record covers: one row, columns first to last.
struct CellSpan {
    std::uint16_t row = 0;
    std::size_t first = 0, last = 0;
};
[[noreturn]] void cellRecordTooShort();
// The cells of a cell record; nullopt for other records (and a MULRK or MULBLANK of no cells).
// A cell record too short for its kind is a BadWorkbook.
inline std::optional<CellSpan> cellSpan(const Record& r) {
    std::size_t need = 0, width = 0;  // width: of each cell of a record that holds several
    switch (r.type) {
    case rt::Blank:
    case rt::Label:
    case rt::RString: need = 6; break;
    case rt::BoolErr: need = 8; break;
    case rt::Rk:
    case rt::LabelSst: need = 10; break;
    case rt::Number: need = 14; break;
    case rt::Formula: need = 20; break;
    case rt::MulRk: need = 6, width = 6; break;
    case rt::MulBlank: need = 6, width = 2; break;
    default: return std::nullopt;
    }
    if (r.body.size() < need) cellRecordTooShort();
    const std::size_t first = le16(r.body, 2);
    if (width == 0) return CellSpan{le16(r.body, 0), first, first};
    const std::size_t count = (r.body.size() - 6) / width;
    if (count == 0) return std::nullopt;
    return CellSpan{le16(r.body, 0), first, first + count - 1};
}

// The IEEE double stored at `at`.
inline double ieee(std::string_view b, std::size_t at) {
    const std::uint64_t bits = le64(b, at);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The number a NUMBER, RK or MULRK cell holds (`r` is one of them), read without making a value.
inline double numberCell(const Record& r, std::size_t slot) {
    if (r.type == rt::Number) return ieee(r.body, 6);
    return rkValue(le32(r.body, r.type == rt::MulRk ? 6 + 6 * slot : 6));
}

// The records of the worksheet whose BOF is at stream offset `position`, at the sheet's own
// level: charts embedded in it are left out.
class SheetWalk {
public:
    // Throws BadWorkbook when no worksheet's BOF is at `position`.
    SheetWalk(std::string_view stream, std::uint32_t position);
    bool next(Record& r) {
        while (depth_ > 0 && walk_.next(r)) {
            if (r.type == rt::Bof) ++depth_;
            if (r.type == rt::Eof) --depth_;
            if (depth_ == 1) return true;
        }
        return false;
    }

private:
    RecordWalk walk_;
    int depth_ = 1;
};

// Cell values, read from their records.
class CellReader {
public:
    CellReader(std::string_view stream, const SharedStrings& sst) : stream_(stream), sst_(sst) {}

    CellValue value(const Record& r, std::size_t slot) const;
    CellValue value(CellRef c) const { return c.exists() ? value(recordAt(stream_, c.record), c.slot) : CellValue{}; }
    // Whether the cell counts as empty, without making its text where that can be avoided.
    bool isEmptyCell(const Record& r, std::size_t slot) const;
    std::uint16_t xf(const Record& r, std::size_t slot) const;
    // The last of the records that belong to the cell: a formula's STRING, SHRFMLA, ARRAY or
    // TABLE, and the CONTINUE records of any of them; the cell's own record when none follows.
    Record lastOfGroup(const Record& r) const;

    std::string_view stream() const { return stream_; }
    const SharedStrings& sharedStrings() const { return sst_; }

private:
    CellValue formulaResult(const Record& r) const;

    std::string_view stream_;
    const SharedStrings& sst_;
};

}  // namespace serials
