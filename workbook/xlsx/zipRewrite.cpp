#include "workbook/xlsx/zipRewrite.h"

#include <algorithm>

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipBytes.h"

namespace xlsx {
namespace {

constexpr std::uint16_t kDeflateVersion = 20;

// Where a header's fields that describe the data stand: the local header's or the central one's.
struct DataFields {
    std::size_t versionNeeded, flags, method, crc;
};
constexpr DataFields kLocalFields{localAt::versionNeeded, localAt::flags, localAt::method, localAt::crc};
constexpr DataFields kCentralFields{centralAt::versionNeeded, centralAt::flags, centralAt::method, centralAt::crc};

// Puts `value` where `field` says, within `record` (which starts at `base` of the field's offsets).
void put(std::string& record, std::size_t base, const ZipField& field, std::uint64_t value) {
    // The limit itself is refused too, since 0xFFFFFFFF would read as the ZIP64 marker; 0xFFFFFFFE
    // is the largest value a 4-byte field takes.
    if (field.width == 4 && value >= kMax32) throw BadXlsx(texts::zip64Unsupported("标记后的文件超过 4 GB"));
    putLe(record, base + field.at, value, field.width);
}

// The fields every header of the new entry states alike.
void describe(std::string& record, std::size_t base, const DataFields& at, std::uint32_t crc) {
    putLe(record, base + at.versionNeeded,
          std::max<std::uint64_t>(le16(record, base + at.versionNeeded), kDeflateVersion), 2);
    putLe(record, base + at.flags, le16(record, base + at.flags) & ~kDescriptorFlag, 2);
    putLe(record, base + at.method, zipMethod::deflated, 2);
    putLe(record, base + at.crc, crc, 4);
}

}  // namespace

serials::Pieces withEntryReplaced(const ZipArchive& zip, const ZipEntry& entry, DeflatedPart part) {
    const std::string_view old = zip.bytes();
    const std::uint64_t compressed = part.data.size();
    serials::Pieces out;
    out.refer(old.substr(0, static_cast<std::size_t>(entry.local)));

    std::string local(old.substr(static_cast<std::size_t>(entry.local), entry.localLength));
    describe(local, 0, kLocalFields, part.crc);
    if (entry.localSize) {  // ZIP64 stays ZIP64, as the central directory says it is
        putLe(local, localAt::compressedSize, kMax32, 4);
        putLe(local, localAt::size, kMax32, 4);
        put(local, 0, *entry.localCompressed, compressed);
        put(local, 0, *entry.localSize, part.size);
    } else {
        put(local, 0, {localAt::compressedSize, 4}, compressed);
        put(local, 0, {localAt::size, 4}, part.size);
    }
    const std::uint64_t oldSpan = zip.spanEnd(entry) - entry.local;
    const std::uint64_t newSpan = local.size() + compressed;
    out.add(std::move(local));
    out.add(std::move(part.data));
    const auto moved = [&](std::uint64_t offset) { return offset - oldSpan + newSpan; };
    out.refer(old.substr(static_cast<std::size_t>(zip.spanEnd(entry)),
                         static_cast<std::size_t>(zip.centralStart() - zip.spanEnd(entry))));

    const std::size_t start = static_cast<std::size_t>(zip.centralStart());
    std::string central(old.substr(start, static_cast<std::size_t>(zip.centralEnd()) - start));
    for (const ZipEntry& e : zip.entries()) {
        const std::size_t base = static_cast<std::size_t>(e.central) - start;
        if (e.local > entry.local) put(central, base, e.centralOffset, moved(e.local));
        if (&e != &entry) continue;
        describe(central, base, kCentralFields, part.crc);
        put(central, base, e.centralCompressed, compressed);
        put(central, base, e.centralSize, part.size);
    }
    out.add(std::move(central));

    const std::size_t end = static_cast<std::size_t>(zip.centralEnd());
    std::string tail(old.substr(end));
    if (const auto end64 = zip.end64())
        putLe(tail, static_cast<std::size_t>(*end64) - end + end64At::centralOffset, moved(zip.centralStart()), 8);
    if (const auto locator = zip.locator64())
        putLe(tail, static_cast<std::size_t>(*locator) - end + locatorAt::end64Offset, moved(*zip.end64()), 8);
    const std::size_t record = static_cast<std::size_t>(zip.end()) - end;
    if (le32(tail, record + endAt::centralOffset) != kMax32)
        put(tail, record, {endAt::centralOffset, 4}, moved(zip.centralStart()));
    out.add(std::move(tail));
    return out;
}

}  // namespace xlsx
