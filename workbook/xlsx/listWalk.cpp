#include "workbook/xlsx/listWalk.h"

#include <algorithm>

#include "workbook/cellFlag.h"
#include "serials/serialText.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
XlsxBook::XlsxBook(std::string_view fileBytes) : zip_(fileBytes), parts_(findWorkbookParts(zip_)) {
    if (parts_.sharedStrings) strings_ = SharedStrings(zip_, *parts_.sharedStrings);
}

// Damaged data mostly shows first as XML that makes no sense, or as a header without its
// columns: the part's own check (size, CRC), run to the end, names the cause when it fails.
template <class Step>
auto ListWalk::checked(const Step& step) {
    try {
        return step();
    } catch (const BadXlsx&) {
        part_->drain();
        throw;
    }
}

ListWalk::ListWalk(const XlsxBook& book)
    : part_(std::make_unique<EntryStream>(book.zip(), book.sheet(), PartKind::Sheet)),
      scanner_(*part_, book.strings()) {
    checked([&] { readHeader(); });
}

// The header: the first row holding any value; in it, the leftmost cell of each name.
void ListWalk::readHeader() {
    for (;;) {
        if (!scanner_.next(scanned_)) throw BadXlsx(texts::noHeader);
        const auto& cells = scanned_.cells;
        if (std::all_of(cells.begin(), cells.end(), [](const ScannedCell& c) { return serials::isEmpty(c.value); }))
            continue;
        std::optional<std::uint32_t> serial, flag;
        for (const ScannedCell& c : cells) {
            const std::string text = serials::plainText(c.value);
            const std::string_view name = trimmedXml(text);
            if (name == kSerialColumn && !serial) serial = c.col;
            if (name == kFlagColumn && !flag) flag = c.col;
        }
        if (!serial) throw BadXlsx(texts::noColumn(kSerialColumn));
        if (!flag) throw BadXlsx(texts::noColumn(kFlagColumn));
        serialCol_ = *serial;
        flagCol_ = *flag;
        scanner_.watch(serialCol_, flagCol_);
        return;
    }
}

bool ListWalk::next(ListRow& row) {
    while (checked([&] { return scanner_.next(scanned_); })) {
        const ScannedCell* serial = nullptr;
        const ScannedCell* flag = nullptr;
        for (const ScannedCell& c : scanned_.cells) (c.col == serialCol_ ? serial : flag) = &c;
        if (!serial || serials::isEmpty(serial->value)) continue;
        std::string text = serials::plainText(serial->value);
        if (serial->value.kind != serials::ValueKind::Number && !serials::isSerialText(text)) {
            ++notSerials_;
            continue;
        }
        // Assigned field by field, so that the row's texts keep their storage from one row to the next.
        row.number = scanned_.number;
        row.serial = serial->value;
        row.serialShared = serial->shared;
        row.serialText = std::move(text);
        if (!flag) {
            row.flag.reset();
        } else if (row.flag) {
            *row.flag = *flag;
        } else {
            row.flag.emplace(*flag);
        }
        row.state = flag ? serials::flagState(flag->value) : serials::FlagState::Empty;
        row.serialAttributes = serial->attributes;
        row.rowPrefix = scanned_.prefix;
        row.flagPlace = scanned_.flagPlace;
        return true;
    }
    return false;
}

}  // namespace xlsx
