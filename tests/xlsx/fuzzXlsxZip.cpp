// libFuzzer target: any bytes as a zip package. Reading must end in entries or a BadXlsx; an entry
// replaced must leave a zip whose other entries keep their bytes and whose new entry reads back;
// anything else, or a sanitizer report, is a fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/parallelDeflate.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipArchive.h"
#include "workbook/xlsx/zipRewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const xlsx::ZipArchive zip(bytes);
        for (const xlsx::ZipEntry& e : zip.entries()) {
            try {
                xlsx::readEntry(zip, e, xlsx::PartKind::Small);
            } catch (const xlsx::BadXlsx&) {}
        }
        if (zip.entries().empty()) return 0;
        const std::string text = "<replaced/>";
        xlsx::ChunkedBytes source(text);
        const xlsx::ZipEntry& first = zip.entries().front();
        std::string out;
        try {
            out = xlsx::withEntryReplaced(zip, first, xlsx::deflatePart(source)).str();
        } catch (const xlsx::BadXlsx&) {
            return 0;  // an offset that would outgrow its field
        }
        const xlsx::ZipArchive back(out);  // BadXlsx here escapes: a fault
        if (back.entries().size() != zip.entries().size()) std::abort();
        if (xlsx::readEntry(back, back.entries().front(), xlsx::PartKind::Small) != text) std::abort();
        for (std::size_t i = 1; i < zip.entries().size(); ++i) {
            if (zip.data(zip.entries()[i]) != back.data(back.entries()[i])) std::abort();
        }
    } catch (const xlsx::BadXlsx&) {}
    return 0;
}
