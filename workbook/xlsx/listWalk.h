// The serial list in a .xlsx: sheet1's header row (the first row holding a value), the columns
// "序列号" and "标志" found in it by name, and the rows below, judged one by one as the sheet
// part inflates, by the same rules as in a .xls: a row without a serial is no row, one whose
// serial is a text that cannot travel is counted apart, and its flag says burned, free or empty.
// The walk is the list's cursor over an .xlsx (workbook/listCursor.h), and gives the mark the
// places of a row's cells besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serials/columnNames.h"
#include "serials/serialList.h"
#include "serials/serialRows.h"
#include "serials/serialText.h"
#include "workbook/listCursor.h"
#include "workbook/workbookTexts.h"
#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/packageParts.h"
#include "workbook/xlsx/sharedStrings.h"
#include "workbook/xlsx/sheetScanner.h"
#include "workbook/xlsx/zipArchive.h"

namespace xlsx {

// A workbook's package read: its zip directory, where sheet1 is, and the shared strings.
class XlsxBook {
public:
    // `fileBytes` must outlive the book. Throws BadXlsx.
    explicit XlsxBook(std::string_view fileBytes);
    const ZipArchive& zip() const { return zip_; }
    const WorkbookParts& parts() const { return parts_; }
    const ZipEntry& sheet() const { return *parts_.sheet; }
    const SharedStrings& strings() const { return strings_; }

private:
    ZipArchive zip_;
    WorkbookParts parts_;
    SharedStrings strings_;
};

// A row of the list with what the mark needs of it: its cells as the sheet holds them.
struct SheetRow {
    std::uint32_t number = 0;  // the sheet's row number, from 1
    serials::CellValue serial;
    std::optional<std::uint32_t> serialShared;  // the shared string its serial cell names
    std::string serialText;
    std::optional<ScannedCell> flag;  // none: the row has no flag cell
    serials::FlagState state = serials::FlagState::Empty;
    std::string serialAttributes;  // the serial cell's, raw
    std::string rowPrefix;
    std::uint64_t flagPlace = 0;  // where a flag cell the row lacks would go
};

class ListWalk {
public:
    // Reads up to the header row. Throws BadXlsx: no header row, a column missing, damage.
    explicit ListWalk(const XlsxBook& book);
    // The next row holding a serial; false after the last, once the part's size and CRC are
    // checked. Throws BadXlsx.
    bool next(SheetRow& row);
    // The same as the list's rules read it (listCursor.h), nothing made but what the row holds.
    bool next(serials::ListRow& row);
    // The last row's serial and flag as texts.
    std::string serialText() const { return serials::plainText(serial_->value); }
    std::string flagText() const { return flag_ ? serials::plainText(flag_->value) : std::string(); }
    const SharedStrings& strings() const { return strings_; }
    std::size_t notSerials() const { return notSerials_; }
    std::uint32_t serialCol() const { return serialCol_; }
    std::uint32_t flagCol() const { return flagCol_; }

private:
    template <class Step>
    auto checked(const Step& step);
    void readHeader();
    bool nextRow();  // to the next row holding a serial: serial_, flag_ and state_ tell it

    std::unique_ptr<EntryStream> part_;
    SheetScanner scanner_;
    ScannedRow scanned_;
    const SharedStrings& strings_;
    std::uint32_t serialCol_ = 0, flagCol_ = 0;
    std::size_t notSerials_ = 0;
    const ScannedCell* serial_ = nullptr;
    const ScannedCell* flag_ = nullptr;  // none: the row has no flag cell
    serials::FlagState state_ = serials::FlagState::Empty;
};

}  // namespace xlsx
