#include "workbook/xls/sheetCells.h"

#include <cstring>

#include "workbook/workbookTexts.h"
#include "workbook/xls/bytes.h"

namespace serials {
namespace {

constexpr std::uint16_t kWorksheet = 0x0010;

bool followsFormula(std::uint16_t type) {
    return type == rt::String || type == rt::ShrFmla || type == rt::Array || type == rt::Table || type == rt::Continue;
}

}  // namespace

void cellRecordTooShort() { failDamaged("单元格记录过短"); }

SheetWalk::SheetWalk(std::string_view stream, std::uint32_t position) : walk_(stream, position) {
    Record bof;
    if (!hasRecordAt(stream, position) || !walk_.next(bof) || bof.type != rt::Bof || bof.body.size() < 4 ||
        le16(bof.body, 2) != kWorksheet) {
        failDamaged("工作表的位置无效");
    }
}

CellValue CellReader::value(const Record& r, std::size_t slot) const {
    switch (r.type) {
    case rt::Number:
    case rt::Rk:
    case rt::MulRk: return {ValueKind::Number, numberCell(r, slot), {}};
    case rt::LabelSst: {
        const std::uint32_t index = le32(r.body, 6);
        if (index >= sst_.size()) failDamaged("单元格引用了不存在的共享字符串");
        return {ValueKind::Text, 0, sst_.text(index)};
    }
    case rt::Label:
    case rt::RString: {
        std::size_t at = 6;
        return {ValueKind::Text, 0, unicodeString(r.body, at)};
    }
    case rt::BoolErr:
        return r.body[7] ? CellValue{ValueKind::Error, 0, {}} : CellValue{ValueKind::Bool, r.body[6] ? 1.0 : 0.0, {}};
    case rt::Formula: return formulaResult(r);
    default: return {};  // BLANK, MULBLANK
    }
}

bool CellReader::isEmptyCell(const Record& r, std::size_t slot) const {
    switch (r.type) {
    case rt::Number:
    case rt::Rk:
    case rt::MulRk: return false;
    case rt::Blank:
    case rt::MulBlank: return true;
    case rt::LabelSst: {
        const std::uint32_t index = le32(r.body, 6);
        if (index >= sst_.size()) failDamaged("单元格引用了不存在的共享字符串");
        return sst_.isEmpty(index);
    }
    default: return isEmpty(value(r, slot));
    }
}

std::uint16_t CellReader::xf(const Record& r, std::size_t slot) const {
    const std::size_t width = r.type == rt::MulRk ? 6 : r.type == rt::MulBlank ? 2 : 0;
    return le16(r.body, 4 + width * slot);
}

Record CellReader::lastOfGroup(const Record& r) const {
    const bool formula = r.type == rt::Formula;
    Record last = r;
    while (hasRecordAt(stream_, last.end())) {
        const std::uint16_t type = le16(stream_, last.end());
        if (formula ? !followsFormula(type) : type != rt::Continue) break;
        last = recordAt(stream_, last.end());
    }
    return last;
}

// A formula cell counts by the result cached with it; a text result follows in a STRING record.
CellValue CellReader::formulaResult(const Record& r) const {
    if (le16(r.body, 12) != 0xFFFF) return {ValueKind::Number, ieee(r.body, 6), {}};
    switch (static_cast<unsigned char>(r.body[6])) {
    case 0: {
        for (RecordWalk group(stream_, r.end());;) {
            Record next;
            if (!group.next(next) || !followsFormula(next.type)) break;
            if (next.type != rt::String) continue;
            ContinuedReader in(stream_, next);
            const std::uint16_t count = in.u16();
            const std::uint8_t options = in.u8();
            CellValue text{ValueKind::Text, 0, {}};
            in.chars(count, !(options & 0x01), &text.text);
            return text;
        }
        return {ValueKind::Text, 0, {}};  // no STRING record: read as an empty text
    }
    case 1: return {ValueKind::Bool, r.body[8] ? 1.0 : 0.0, {}};
    case 2: return {ValueKind::Error, 0, {}};
    default: return {ValueKind::Text, 0, {}};
    }
}

}  // namespace serials
