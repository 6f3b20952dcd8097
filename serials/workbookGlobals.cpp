#include "workbookGlobals.h"

#include <algorithm>

#include "bytes.h"
#include "errorTexts.h"

namespace serials {
namespace {

constexpr std::uint16_t kBiff8 = 0x0600, kGlobals = 0x0005;

[[noreturn]] void fail(std::string_view detail) { throw BadWorkbook(texts::corrupt(detail)); }

SheetEntry boundSheet(const Record& r, std::size_t index) {
    if (r.body.size() < 8) fail("工作表列表无效");
    SheetEntry sheet;
    sheet.position = le32(r.body, 0);
    sheet.kind = static_cast<std::uint8_t>(r.body[5]);
    sheet.record = index;
    // A ShortXLUnicodeString: 8-bit count, option byte, characters.
    const std::size_t count = static_cast<unsigned char>(r.body[6]);
    const bool wide = r.body[7] & 0x01;
    if (r.body.size() - 8 < count * (wide ? 2 : 1)) fail("工作表列表无效");
    std::u16string name;
    for (std::size_t k = 0; k < count; ++k) {
        name += wide ? le16(r.body, 8 + 2 * k) : static_cast<char16_t>(static_cast<unsigned char>(r.body[8 + k]));
    }
    sheet.name = utf8(name);
    return sheet;
}

std::vector<std::string> sharedStrings(const std::vector<Record>& records, std::size_t sst) {
    ContinuedReader in(records, sst);
    in.skip(4);  // total number of references
    const std::uint32_t unique = in.u32();
    std::vector<std::string> strings;
    strings.reserve(std::min<std::size_t>(unique, records[sst].body.size()));
    for (std::uint32_t i = 0; i < unique && !in.atEnd(); ++i) {
        const std::uint16_t count = in.u16();
        const std::uint8_t options = in.u8();
        const std::uint16_t runs = options & 0x08 ? in.u16() : 0;
        const std::uint32_t phonetic = options & 0x04 ? in.u32() : 0;
        strings.push_back(in.chars(count, !(options & 0x01)));
        in.skip(4 * std::size_t{runs});
        in.skip(phonetic);
    }
    return strings;
}

}  // namespace

WorkbookGlobals readGlobals(const std::vector<Record>& records) {
    if (records.empty() || records[0].type != rt::Bof || records[0].body.size() < 4) {
        fail("工作簿数据流不以 BOF 记录开始");
    }
    if (le16(records[0].body, 0) != kBiff8) throw BadWorkbook(texts::olderFormat);
    if (le16(records[0].body, 2) != kGlobals) fail("工作簿数据流不以全局区开始");

    WorkbookGlobals globals;
    for (std::size_t i = 1; i < records.size() && records[i].type != rt::Eof; ++i) {
        switch (records[i].type) {
            case rt::FilePass: throw BadWorkbook(texts::encrypted);
            case rt::BoundSheet: globals.sheets.push_back(boundSheet(records[i], i)); break;
            case rt::Sst: globals.sharedStrings = sharedStrings(records, i); break;
            default: break;
        }
    }
    return globals;
}

}  // namespace serials
