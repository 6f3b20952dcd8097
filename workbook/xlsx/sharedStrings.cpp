#include "workbook/xlsx/sharedStrings.h"

#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/stringItem.h"
#include "workbook/xlsx/xlsxTexts.h"

namespace xlsx {

SharedStrings::SharedStrings(const ZipArchive& zip, const ZipEntry& part) {
    EntryStream stream(zip, part, PartKind::SharedStrings);
    try {
        read(stream);
    } catch (const BadXlsx&) {
        stream.drain();  // damaged data: the part's own check names the cause when it fails
        throw;
    }
}

void SharedStrings::read(ByteSource& stream) {
    XmlReader xml(stream);
    for (;;) {
        const XmlToken& t = xml.next();
        if (t.kind == XmlToken::Kind::End) break;
        if (!t.opens("si")) continue;
        if (t.kind == XmlToken::Kind::Open) texts_ += readStringItem(xml);
        if (ends_.size() == 0xFFFFFFFF) failDamaged("共享字符串过多");
        if (!one_ && std::string_view(texts_).substr(ends_.empty() ? 0 : ends_.back()) == "1")
            one_ = static_cast<std::uint32_t>(ends_.size());
        // An empty item is recorded too, or later indexes would shift: "ab", "", "1" give the ends
        // 2, 2, 3 and one_ = 2.
        ends_.push_back(texts_.size());
    }
}

std::vector<std::uint32_t> SharedStrings::find(std::string_view text) const {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < size(); ++i) {
        if (at(i) == text) out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
}

}  // namespace xlsx
