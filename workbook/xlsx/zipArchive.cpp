#include "workbook/xlsx/zipArchive.h"

#include <algorithm>

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipBytes.h"

namespace xlsx {
namespace {

constexpr std::uint16_t kZip64Extra = 0x0001;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The ZIP64 extra field among `extras` (which start at `base` in the file): its data's place.
std::optional<std::pair<std::size_t, std::size_t>> zip64Extra(std::string_view bytes, std::size_t base,
                                                              std::size_t length) {
    for (std::size_t at = base; at + 4 <= base + length;) {
        const std::uint16_t id = le16(bytes, at), size = le16(bytes, at + 2);
        if (at + 4 + size > base + length) return std::nullopt;  // padding some writers leave: no field
        if (id == kZip64Extra) return std::pair{at + 4, static_cast<std::size_t>(size)};
        at += 4 + size;
    }
    return std::nullopt;
}

}  // namespace

bool looksLikeZip(std::string_view bytes) { return bytes.size() >= 4 && le32(bytes, 0) == zipSig::local; }

std::string partKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = name.starts_with('/') || name.starts_with('\\') ? 1 : 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%' && i + 2 < name.size() && hexDigit(name[i + 1]) >= 0 && hexDigit(name[i + 2]) >= 0) {
            c = static_cast<char>(hexDigit(name[i + 1]) * 16 + hexDigit(name[i + 2]));
            i += 2;
        }
        if (c == '\\') c = '/';  // some writers name entries with Windows' separator
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

ZipArchive::ZipArchive(std::string_view bytes) : bytes_(bytes) {
    readEnd();
    readCentral();
    for (ZipEntry& e : entries_) readLocal(e);
    checkLayout();
}

// The end record is found from the file's end, behind a comment of up to 64 KiB; its ZIP64 twin,
// when a locator stands right before it, holds the sizes that do not fit.
void ZipArchive::readEnd() {
    if (bytes_.size() < endAt::length) throw BadXlsx(texts::notZip);
    std::optional<std::uint64_t> found;
    const std::size_t last = bytes_.size() - endAt::length;
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::size_t at = last + 1; at-- > first;) {
        if (le32(bytes_, at) != zipSig::end) continue;
        const std::size_t comment = le16(bytes_, at + endAt::commentLength);
        if (at + endAt::length + comment == bytes_.size()) {
            found = at;
            break;
        }
        if (!found && at + endAt::length + comment <= bytes_.size()) found = at;  // trailing bytes after it
    }
    if (!found) throw BadXlsx(texts::notZip);
    end_ = *found;
    const std::size_t e = static_cast<std::size_t>(end_);
    std::uint64_t disk = le16(bytes_, e + endAt::disk), centralDisk = le16(bytes_, e + endAt::centralDisk);
    std::uint64_t here = le16(bytes_, e + endAt::entriesHere), total = le16(bytes_, e + endAt::entries);
    std::uint64_t size = le32(bytes_, e + endAt::centralSize), offset = le32(bytes_, e + endAt::centralOffset);
    if (e >= locatorAt::length && le32(bytes_, e - locatorAt::length) == zipSig::locator64) {
        const std::size_t l = e - locatorAt::length;
        locator64_ = l;
        if (le32(bytes_, l + locatorAt::end64Disk) != 0 || le32(bytes_, l + locatorAt::disks) > 1)
            throw BadXlsx(texts::spanned);
        const std::uint64_t at = le64(bytes_, l + locatorAt::end64Offset);
        if (at > l || l - at < end64At::length || le32(bytes_, static_cast<std::size_t>(at)) != zipSig::end64)
            failDamaged("ZIP64 目录结尾记录的位置无效");
        const std::size_t z = static_cast<std::size_t>(at);
        end64_ = at;
        if (le64(bytes_, z + end64At::recordSize) < end64At::length - end64At::sizeCounted)
            failDamaged("ZIP64 目录结尾记录过短");
        if (le16(bytes_, z + end64At::versionNeeded) >= 62)
            throw BadXlsx(texts::zip64Unsupported("中央目录经过加密或压缩"));
        disk = le32(bytes_, z + end64At::disk);
        centralDisk = le32(bytes_, z + end64At::centralDisk);
        here = le64(bytes_, z + end64At::entriesHere);
        total = le64(bytes_, z + end64At::entries);
        size = le64(bytes_, z + end64At::centralSize);
        offset = le64(bytes_, z + end64At::centralOffset);
    } else if (size == kMax32 || offset == kMax32) {
        failDamaged("缺少 ZIP64 目录结尾记录");
    }
    if (disk != 0 || centralDisk != 0 || here != total) throw BadXlsx(texts::spanned);
    const std::uint64_t limit = end64_ ? *end64_ : end_;
    if (offset > limit || size > limit - offset) failDamaged("zip 目录超出文件范围");
    centralStart_ = offset;
    centralEnd_ = offset + size;
    count_ = total;
}

void ZipArchive::readCentral() {
    // Each record is at least 46 bytes: a count that cannot fit is a lie, not a reason to reserve.
    if (count_ > (centralEnd_ - centralStart_) / centralAt::length) failDamaged("zip 目录的条目数与其大小不符");
    entries_.reserve(static_cast<std::size_t>(count_));
    std::size_t at = static_cast<std::size_t>(centralStart_);
    const std::size_t end = static_cast<std::size_t>(centralEnd_);
    for (std::uint64_t i = 0; i < count_; ++i) {
        if (end - at < centralAt::length || le32(bytes_, at) != zipSig::central) failDamaged("zip 目录的记录无效");
        const std::size_t nameLength = le16(bytes_, at + centralAt::nameLength);
        const std::size_t extraLength = le16(bytes_, at + centralAt::extraLength);
        const std::size_t length =
            centralAt::length + nameLength + extraLength + le16(bytes_, at + centralAt::commentLength);
        if (end - at < length) failDamaged("zip 目录的记录无效");
        ZipEntry e;
        e.central = at;
        e.centralLength = length;
        e.versionNeeded = le16(bytes_, at + centralAt::versionNeeded);
        e.flags = le16(bytes_, at + centralAt::flags);
        e.method = le16(bytes_, at + centralAt::method);
        e.crc = le32(bytes_, at + centralAt::crc);
        e.name = std::string(bytes_.substr(at + centralAt::length, nameLength));
        // Fields that do not fit in 32 bits say so and follow in the ZIP64 extra field, in this order.
        const auto extra = zip64Extra(bytes_, at + centralAt::length + nameLength, extraLength);
        std::size_t next = extra ? extra->first : 0;
        const auto field = [&](std::size_t fixedAt, std::uint64_t& value, ZipField& where) {
            value = le32(bytes_, at + fixedAt);
            where = {fixedAt, 4};
            if (value != kMax32) return;
            if (!extra || next + 8 > extra->first + extra->second)
                failDamaged("zip 条目“" + e.name + "”缺少 ZIP64 扩展字段");
            value = le64(bytes_, next);
            where = {next - at, 8};
            next += 8;
        };
        field(centralAt::size, e.size, e.centralSize);
        field(centralAt::compressedSize, e.compressedSize, e.centralCompressed);
        field(centralAt::localOffset, e.local, e.centralOffset);
        const std::uint16_t diskStart = le16(bytes_, at + centralAt::diskStart);
        if (diskStart != 0 && diskStart != kMax16) throw BadXlsx(texts::spanned);
        entries_.push_back(std::move(e));
        at += length;
    }
    if (at != end) failDamaged("zip 目录的条目数与其大小不符");
}

// The local header must name the same entry, and, unless a data descriptor follows the data,
// state the same method, CRC and sizes, ZIP64 or not.
void ZipArchive::readLocal(ZipEntry& e) const {
    const std::uint64_t at64 = e.local;
    if (at64 > bytes_.size() || bytes_.size() - at64 < localAt::length ||
        le32(bytes_, static_cast<std::size_t>(at64)) != zipSig::local) {
        throw BadXlsx(texts::entryDamaged(e.name, "的本地文件头无效"));
    }
    const std::size_t at = static_cast<std::size_t>(at64);
    const std::size_t nameLength = le16(bytes_, at + localAt::nameLength);
    const std::size_t extraLength = le16(bytes_, at + localAt::extraLength);
    e.localLength = localAt::length + nameLength + extraLength;
    if (bytes_.size() - at < e.localLength || bytes_.substr(at + localAt::length, nameLength) != e.name)
        throw BadXlsx(texts::entryDamaged(e.name, "的本地文件头与目录不符"));
    e.data = at64 + e.localLength;
    if (e.data > centralStart_ || centralStart_ - e.data < e.compressedSize)
        throw BadXlsx(texts::entryDamaged(e.name, "的数据被截断"));
    std::uint64_t size = le32(bytes_, at + localAt::size), compressed = le32(bytes_, at + localAt::compressedSize);
    if (const auto extra = zip64Extra(bytes_, at + localAt::length + nameLength, extraLength);
        extra && extra->second >= 16) {
        e.localSize = ZipField{extra->first - at, 8};
        e.localCompressed = ZipField{extra->first + 8 - at, 8};
        if (size == kMax32) size = le64(bytes_, extra->first);
        if (compressed == kMax32) compressed = le64(bytes_, extra->first + 8);
    }
    const std::uint16_t flags = le16(bytes_, at + localAt::flags);
    if (le16(bytes_, at + localAt::method) != e.method)
        throw BadXlsx(texts::entryDamaged(e.name, "的本地文件头与目录不符"));
    if (!(flags & kDescriptorFlag) &&
        (le32(bytes_, at + localAt::crc) != e.crc || size != e.size || compressed != e.compressedSize)) {
        throw BadXlsx(texts::entryDamaged(e.name, "的本地文件头与目录中的大小或校验和不符"));
    }
}

// Entries whose bytes overlap are how some zip bombs multiply their data: refused. Names that
// read alike would make a part ambiguous.
void ZipArchive::checkLayout() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // local header to the data's end
    spans.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ZipEntry& e = entries_[i];
        spans.emplace_back(e.local, e.data + e.compressedSize);
        if (!byKey_.emplace(partKey(e.name), i).second) failDamaged("zip 中有重名的条目“" + e.name + "”");
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
        if (spans[i].second > spans[i + 1].first) failDamaged("zip 条目相互重叠");
    }
    starts_.reserve(spans.size());
    for (const auto& s : spans) starts_.push_back(s.first);
}

const ZipEntry* ZipArchive::find(std::string_view partName) const {
    const auto found = byKey_.find(partKey(partName));
    return found == byKey_.end() ? nullptr : &entries_[found->second];
}

std::string_view ZipArchive::data(const ZipEntry& e) const {
    return bytes_.substr(static_cast<std::size_t>(e.data), static_cast<std::size_t>(e.compressedSize));
}

std::uint64_t ZipArchive::spanEnd(const ZipEntry& e) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), e.local);
    return next == starts_.end() ? centralStart_ : *next;
}

}  // namespace xlsx
