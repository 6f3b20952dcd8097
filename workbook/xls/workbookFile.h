// An .xls file opened down to its workbook stream: the container and the stream, read in place
// where it lies in one piece. Tells the kinds of files that are not Excel 97-2003 workbooks apart.
#pragma once

#include <string>
#include <string_view>

#include "workbook/xls/compoundFile.h"

namespace serials {

class WorkbookFile {
public:
    // `fileBytes` must outlive this object. Throws BadWorkbook.
    explicit WorkbookFile(std::string_view fileBytes);
    WorkbookFile(const WorkbookFile&) = delete;  // `stream` may view into `gathered_`
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    const CompoundFile& container() const { return container_; }
    std::size_t streamEntry() const { return streamEntry_; }
    std::string_view stream() const { return stream_; }

private:
    static CompoundFile open(std::string_view fileBytes);

    CompoundFile container_;
    std::size_t streamEntry_ = 0;
    std::string gathered_;  // the stream, when its sectors are scattered
    std::string_view stream_;
};

}  // namespace serials
