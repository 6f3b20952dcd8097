// A zip archive read from its central directory, as .xlsx packages are: its entries, where each
// one's header and data lie, and where every stored size and offset sits, so that a copy with one
// entry replaced can move them. ZIP64 records and extra fields are read; data descriptors (bit 3)
// are passed over, the central directory holding the sizes and CRC.
//
// Uses nothing of the project but its texts; no entry is inflated here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xlsx {

// Where a size or offset is stored within a record: 4 bytes in the fixed part, or 8 in a ZIP64
// extra field.
struct ZipField {
    std::size_t at = 0;
    unsigned width = 4;
};

struct ZipEntry {
    std::string name;
    std::uint16_t flags = 0, method = 0, versionNeeded = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0, size = 0;
    std::uint64_t local = 0;                                 // its local header
    std::uint64_t data = 0;                                  // its data, right after the local header
    std::uint64_t central = 0;                               // its central directory record
    std::size_t centralLength = 0;                           // with name, extra fields and comment
    std::size_t localLength = 0;                             // the local header with name and extra fields
    ZipField centralSize, centralCompressed, centralOffset;  // within the central record
    std::optional<ZipField> localSize, localCompressed;      // within the local header, if ZIP64
};

class ZipArchive {
public:
    // `bytes` must outlive the archive. Throws BadXlsx.
    explicit ZipArchive(std::string_view bytes);

    std::string_view bytes() const { return bytes_; }
    // In central directory order.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry of a part name ("/xl/workbook.xml" or "xl/workbook.xml"), compared as OPC does:
    // without case, percent-escapes decoded. nullptr when there is none.
    const ZipEntry* find(std::string_view partName) const;
    // The entry's stored (compressed) bytes.
    std::string_view data(const ZipEntry& e) const;
    // Where the entry's bytes end: the next entry's local header, else the central directory.
    std::uint64_t spanEnd(const ZipEntry& e) const;

    std::uint64_t centralStart() const { return centralStart_; }
    std::uint64_t centralEnd() const { return centralEnd_; }
    // The end records: ZIP64 end record and locator (if any) and the end record.
    std::optional<std::uint64_t> end64() const { return end64_; }
    std::optional<std::uint64_t> locator64() const { return locator64_; }
    std::uint64_t end() const { return end_; }

private:
    void readEnd();
    void readCentral();
    void readLocal(ZipEntry& e) const;
    void checkLayout();

    std::string_view bytes_;
    std::vector<ZipEntry> entries_;
    std::unordered_map<std::string, std::size_t> byKey_;
    std::vector<std::uint64_t> starts_;  // local headers, sorted
    std::uint64_t centralStart_ = 0, centralEnd_ = 0, count_ = 0;
    std::optional<std::uint64_t> end64_, locator64_;
    std::uint64_t end_ = 0;
};

// Whether the bytes begin as a zip archive does: "PK\3\4".
bool looksLikeZip(std::string_view bytes);
// The key a part name is found by: no leading '/', '\\' read as '/', percent-escapes decoded,
// ASCII in lower case.
std::string partKey(std::string_view name);

}  // namespace xlsx
