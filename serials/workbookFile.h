// An .xls file opened down to its workbook stream's records: the container, the stream and
// the records over it. Tells the kinds of files that are not Excel 97-2003 workbooks apart.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "biffRecords.h"
#include "compoundFile.h"

namespace serials {

struct WorkbookFile {
    // `fileBytes` must outlive this object. Throws BadWorkbook.
    explicit WorkbookFile(std::string_view fileBytes);
    WorkbookFile(const WorkbookFile&) = delete;  // `records` views into `stream`
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    std::unique_ptr<CompoundFile> container;
    std::size_t streamEntry = 0;
    std::string stream;
    std::vector<Record> records;
};

}  // namespace serials
