// The serial list of a .xlsx workbook answered as the .xls engine answers it (serials/serialBook.h):
// the first free serial, a serial's flag, status and rows, the counts. The file's bytes are kept
// (compressed, as they came); each answer that needs the rows reads the sheet part again as it
// inflates, so memory follows the file's size, not the sheet's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/file/fileLayer.h"
#include "serials/serialList.h"
#include "serials/serialRows.h"
#include "serials/serialText.h"
#include "workbook/workbookTexts.h"

namespace xlsx {

class SerialSheet {
public:
    // Keeps the content as it came (a file's mapping, say). Throws BadXlsx (the cause; the caller
    // names the workbook).
    static SerialSheet parse(serials::fileLayer::FileContent content);
    // The same on a copy of the bytes.
    static SerialSheet parse(std::string_view fileBytes);

    std::optional<std::string> firstFree() const;
    std::optional<std::string> flagOf(std::string_view serial) const;
    serials::SerialStatus statusOf(std::string_view serial) const;
    std::size_t count(std::string_view serial) const;
    serials::SheetStats stats() const;
    std::vector<serials::SerialRow> rows() const;

private:
    struct Data;
    explicit SerialSheet(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

}  // namespace xlsx
