#include "workbook/xlsx/listWalk.h"

#include <algorithm>
#include <cmath>

#include "serials/serialText.h"
#include "workbook/cellFlag.h"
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
      scanner_(*part_, book.strings()),
      strings_(book.strings()) {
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
            if (name == serials::kSerialColumn && !serial) serial = c.col;
            if (name == serials::kFlagColumn && !flag) flag = c.col;
        }
        if (!serial) throw BadXlsx(texts::noColumn(serials::kSerialColumn));
        if (!flag) throw BadXlsx(texts::noColumn(serials::kFlagColumn));
        serialCol_ = *serial;
        flagCol_ = *flag;
        scanner_.watch(serialCol_, flagCol_);
        return;
    }
}

bool ListWalk::nextRow() {
    while (checked([&] { return scanner_.next(scanned_); })) {
        serial_ = flag_ = nullptr;
        for (const ScannedCell& c : scanned_.cells) (c.col == serialCol_ ? serial_ : flag_) = &c;
        if (!serial_ || serials::isEmpty(serial_->value)) continue;
        // Only a text can fail to be a serial: numbers and TRUE or FALSE always read as one.
        if (serial_->value.kind == serials::ValueKind::Text && !serials::isSerialText(serial_->value.text)) {
            ++notSerials_;
            continue;
        }
        state_ = flag_ ? serials::flagState(flag_->value) : serials::FlagState::Empty;
        return true;
    }
    return false;
}

bool ListWalk::next(serials::ListRow& row) {
    if (!nextRow()) return false;
    row.place = scanned_.number;
    row.state = state_;
    const serials::CellValue& v = serial_->value;
    if (serial_->shared) {
        row.kind = serials::SerialKind::Shared;
        row.shared = *serial_->shared;
    } else if (v.kind == serials::ValueKind::Number && std::isfinite(v.number)) {
        row.kind = serials::SerialKind::Number;
        row.number = v.number;
    } else {
        row.kind = serials::SerialKind::Text;  // NaN and infinities by their text too
    }
    return true;
}

bool ListWalk::next(SheetRow& row) {
    if (!nextRow()) return false;
    const ScannedCell* serial = serial_;
    const ScannedCell* flag = flag_;
    // Assigned field by field, so that the row's texts keep their storage from one row to the next.
    row.number = scanned_.number;
    row.serial = serial->value;
    row.serialShared = serial->shared;
    row.serialText = serialText();
    if (!flag) {
        row.flag.reset();
    } else if (row.flag) {
        *row.flag = *flag;
    } else {
        row.flag.emplace(*flag);
    }
    row.state = state_;
    row.serialAttributes = serial->attributes;
    row.rowPrefix = scanned_.prefix;
    row.flagPlace = scanned_.flagPlace;
    return true;
}

}  // namespace xlsx
