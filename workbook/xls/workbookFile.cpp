#include "workbook/xls/workbookFile.h"

#include "workbook/xls/bytes.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace {

// BIFF2 to BIFF4 files are a bare record stream that starts with a BOF record.
bool isBareBiff(std::string_view b) {
    if (b.size() < 4) return false;
    const std::uint16_t type = le16(b, 0);
    return (type == 0x0009 || type == 0x0209 || type == 0x0409 || type == 0x0809) && le16(b, 2) >= 4 &&
           le16(b, 2) <= 20;
}

}  // namespace

CompoundFile WorkbookFile::open(std::string_view fileBytes) {
    if (fileBytes.empty()) throw BadWorkbook(texts::emptyFile);
    if (isBareBiff(fileBytes)) throw BadWorkbook(texts::olderFormat);
    return CompoundFile(fileBytes);
}

WorkbookFile::WorkbookFile(std::string_view fileBytes) : container_(open(fileBytes)) {
    const auto entry = container_.rootStream(u"Workbook");
    if (!entry) {
        if (container_.rootStream(u"Book")) throw BadWorkbook(texts::olderFormat);
        // Office encrypts a whole .xlsx into a compound file with this stream.
        if (container_.rootStream(u"EncryptedPackage")) throw BadWorkbook(texts::encrypted);
        throw BadWorkbook(texts::noWorkbookStream);
    }
    streamEntry_ = *entry;
    if (const auto inPlace = container_.view(*entry)) {
        stream_ = *inPlace;
    } else {
        gathered_ = container_.read(*entry);
        stream_ = gathered_;
    }
}

}  // namespace serials
