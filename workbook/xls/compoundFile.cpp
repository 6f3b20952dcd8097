#include "workbook/xls/compoundFile.h"

#include <algorithm>

#include "workbook/xls/bytes.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512, kEntrySize = 128, kMiniSector = 64, kMiniCutoff = 4096;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint8_t kStorage = 1, kStream = 2, kRoot = 5;

// Who holds a big sector; streams hold kStreams + their directory index.
enum Owner : int { kNobody = 0, kFatOwner, kDifatOwner, kDirectoryOwner, kMiniFatOwner, kMiniContainerOwner, kStreams };

// In 64 bits: sizes from the file are weighed before they are narrowed to a size_t.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

// A stream's size from its directory entry, which no stream of this file can exceed.
std::size_t streamSize(std::uint64_t size, std::string_view file) {
    if (size > file.size()) failDamaged("数据流的长度超出文件");
    return static_cast<std::size_t>(size);
}

char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return upperAscii(x) == upperAscii(y); });
}

}  // namespace

CompoundFile::CompoundFile(std::string_view file) : file_(file) {
    readFat();
    readDirectory();
    markReachable();
    readMiniStream();
    chainStreams();
}

// Follows a chain through `table` from `start`: `count` sectors, or up to its end mark when no
// count is given. Every sector must lie below `limit` and be unclaimed; it is then claimed for `who`.
std::vector<std::uint32_t> CompoundFile::walk(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                              std::optional<std::size_t> count, std::vector<int>& owner, int who,
                                              std::size_t limit, int* clash) const {
    std::vector<std::uint32_t> chain;
    if (count) chain.reserve(std::min(*count, limit));
    std::uint32_t s = start;
    while (!count || chain.size() < *count) {
        if (!count && s == kEnd) break;
        if (s >= limit || s >= table.size() || s >= owner.size()) {
            failDamaged(s == kEnd || s == kFree ? "扇区链比数据短，文件可能被截断" : "扇区编号超出文件范围");
        }
        if (owner[s] != kNobody) {
            if (clash) *clash = owner[s];
            failDamaged("扇区链重叠或成环");
        }
        owner[s] = who;
        chain.push_back(s);
        s = table[s];
    }
    return chain;
}

void CompoundFile::readFat() {
    if (file_.size() < kHeaderSize || file_.substr(0, 8) != kSignature) throw BadWorkbook(texts::notWorkbook);
    const std::uint16_t shift = le16(file_, 30);
    if (le16(file_, 28) != 0xFFFE || (shift != 9 && shift != 12) || le16(file_, 32) != 6 ||
        le32(file_, 56) != kMiniCutoff) {
        failDamaged("复合文档的文件头无效");
    }
    sectorSize_ = std::size_t{1} << shift;
    sectorsInFile_ =
        file_.size() > sectorSize_ ? static_cast<std::size_t>(ceilDiv(file_.size() - sectorSize_, sectorSize_)) : 0;
    owner_.assign(sectorsInFile_, kNobody);

    const std::size_t fatSectors = le32(file_, 44), difatSectors = le32(file_, 72);
    if (fatSectors > sectorsInFile_ || difatSectors > sectorsInFile_) failDamaged("扇区表的长度超出文件");
    const auto wholeSector = [&](std::uint32_t s) {
        if (s >= sectorsInFile_ || sectorOffset(s) + sectorSize_ > file_.size()) failDamaged("文件被截断");
    };

    std::vector<std::uint32_t> fatList;
    for (std::size_t i = 0; i < kHeaderDifat; ++i) fatList.push_back(le32(file_, 76 + 4 * i));
    const std::size_t perDifat = sectorSize_ / 4 - 1;
    std::uint32_t d = le32(file_, 68);
    for (std::size_t n = 0; n < difatSectors && d != kEnd && d != kFree; ++n) {
        wholeSector(d);
        if (owner_[d] != kNobody) failDamaged("扇区链重叠或成环");
        owner_[d] = kDifatOwner;
        for (std::size_t i = 0; i < perDifat; ++i) fatList.push_back(le32(file_, sectorOffset(d) + 4 * i));
        d = le32(file_, sectorOffset(d) + 4 * perDifat);
    }

    std::size_t taken = 0;
    fat_.reserve(fatSectors * (sectorSize_ / 4));
    for (std::uint32_t s : fatList) {
        if (taken == fatSectors) break;
        if (s == kFree) continue;
        wholeSector(s);
        if (owner_[s] != kNobody) failDamaged("扇区链重叠或成环");
        owner_[s] = kFatOwner;
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(le32(file_, sectorOffset(s) + 4 * i));
        ++taken;
    }
    if (taken < fatSectors) failDamaged("扇区表不完整");
}

void CompoundFile::readDirectory() {
    const auto chain = walk(fat_, le32(file_, 48), std::nullopt, owner_, kDirectoryOwner, sectorsInFile_);
    for (std::uint32_t s : chain) {
        if (sectorOffset(s) + sectorSize_ > file_.size()) failDamaged("文件被截断");
        for (std::size_t at = 0; at < sectorSize_; at += kEntrySize) {
            Entry e;
            e.raw = file_.substr(sectorOffset(s) + at, kEntrySize);
            const std::size_t nameChars = std::min<std::size_t>(le16(e.raw, 64) / 2, 32);
            for (std::size_t i = 0; i < nameChars; ++i) {
                const char16_t c = le16(e.raw, 2 * i);
                if (c == 0) break;
                e.name.push_back(c);
            }
            e.type = static_cast<std::uint8_t>(e.raw[66]);
            e.left = le32(e.raw, 68);
            e.right = le32(e.raw, 72);
            e.child = le32(e.raw, 76);
            e.start = le32(e.raw, 116);
            // Old writers left the high half of the size as garbage in 512-byte-sector files.
            e.size = sectorSize_ == 512 ? le32(e.raw, 120) : le64(e.raw, 120);
            entries_.push_back(std::move(e));
        }
    }
    if (entries_.empty() || entries_[0].type != kRoot) failDamaged("目录无效");
}

void CompoundFile::markReachable() {
    entries_[0].reachable = true;
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream) continue;
        if (id >= entries_.size() || entries_[id].reachable) failDamaged("目录结构无效");
        Entry& e = entries_[id];
        if (e.type != kStorage && e.type != kStream) failDamaged("目录结构无效");
        e.reachable = true;
        pending.push_back(e.left);
        pending.push_back(e.right);
        if (e.type == kStorage) pending.push_back(e.child);
    }
}

void CompoundFile::readMiniStream() {
    miniStreamSize_ = streamSize(entries_[0].size, file_);
    if (miniStreamSize_ > 0) {
        miniContainer_ = walk(fat_, entries_[0].start, ceilDiv(miniStreamSize_, sectorSize_), owner_,
                              kMiniContainerOwner, sectorsInFile_);
    }
    const auto chain = walk(fat_, le32(file_, 60), std::nullopt, owner_, kMiniFatOwner, sectorsInFile_);
    for (std::uint32_t s : chain) {
        if (sectorOffset(s) + sectorSize_ > file_.size()) failDamaged("文件被截断");
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(le32(file_, sectorOffset(s) + 4 * i));
    }
}

void CompoundFile::chainStreams() {
    chains_.resize(entries_.size());
    std::vector<int> miniOwner(static_cast<std::size_t>(ceilDiv(miniStreamSize_, kMiniSector)), kNobody);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.reachable || e.type != kStream) continue;
        Chain& c = chains_[i];
        c.mini = e.size < kMiniCutoff;
        int clash = kNobody;
        try {
            const std::size_t unit = c.mini ? kMiniSector : sectorSize_;
            const int who = kStreams + static_cast<int>(i);
            const std::size_t sectors = static_cast<std::size_t>(ceilDiv(streamSize(e.size, file_), unit));
            c.sectors = c.mini ? walk(miniFat_, e.start, sectors, miniOwner, who, miniOwner.size(), &clash)
                               : walk(fat_, e.start, sectors, owner_, who, sectorsInFile_, &clash);
            c.extents = extentsOf(c, static_cast<std::size_t>(e.size));
            for (const Extent& x : c.extents) {
                if (x.offset + x.length > file_.size()) failDamaged("文件被截断");
            }
        } catch (const BadWorkbook& bad) {
            c.fault = bad.what();
            // Two streams sharing a sector are both unreliable.
            if (clash >= kStreams) chains_[clash - kStreams].fault = bad.what();
        }
    }
}

// Where the bytes of a stream of `size` bytes on chain `c` lie in the file, in stream order,
// sectors that follow each other in the file joined into one run.
std::vector<CompoundFile::Extent> CompoundFile::extentsOf(const Chain& c, std::size_t size) const {
    std::vector<Extent> out;
    const auto add = [&](std::size_t offset, std::size_t length) {
        if (!out.empty() && out.back().offset + out.back().length == offset) {
            out.back().length += length;
        } else {
            out.push_back({offset, length});
        }
    };
    for (std::size_t k = 0; k < c.sectors.size(); ++k) {
        if (c.mini) {
            const std::size_t pos = std::size_t{c.sectors[k]} * kMiniSector;
            if (pos / sectorSize_ >= miniContainer_.size()) failDamaged("小数据流超出其容器");
            add(sectorOffset(miniContainer_[pos / sectorSize_]) + pos % sectorSize_,
                std::min(kMiniSector, size - k * kMiniSector));
        } else {
            add(sectorOffset(c.sectors[k]), std::min(sectorSize_, size - k * sectorSize_));
        }
    }
    return out;
}

std::optional<std::size_t> CompoundFile::rootStream(std::u16string_view name) const {
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream) continue;
        const Entry& e = entries_[id];
        if (e.type == kStream && sameName(e.name, name)) return id;
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return std::nullopt;
}

std::optional<std::string_view> CompoundFile::view(std::size_t entry) const {
    if (!chains_[entry].fault.empty()) throw BadWorkbook(chains_[entry].fault);
    const std::vector<Extent>& runs = extents(entry);
    if (runs.empty()) return std::string_view();
    if (runs.size() > 1) return std::nullopt;
    return file_.substr(runs[0].offset, runs[0].length);
}

std::string CompoundFile::read(std::size_t entry) const {
    if (!chains_[entry].fault.empty()) throw BadWorkbook(chains_[entry].fault);
    std::string out;
    out.reserve(static_cast<std::size_t>(entries_[entry].size));
    for (const Extent& x : extents(entry)) out.append(file_.substr(x.offset, x.length));
    return out;
}

Pieces CompoundFile::withStream(std::size_t entry, const Pieces& content) const {
    if (!chains_[entry].fault.empty()) throw BadWorkbook(chains_[entry].fault);
    return content.size() == entries_[entry].size ? patched(entry, content) : rebuilt(entry, content);
}

Pieces CompoundFile::patched(std::size_t entry, const Pieces& content) const {
    // The stream's sectors in file order, each with its place in the stream.
    struct Run {
        Extent inFile;
        std::size_t inStream;
    };
    std::vector<Run> runs;
    std::size_t inStream = 0;
    for (const Extent& x : extents(entry)) {
        runs.push_back({x, inStream});
        inStream += x.length;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.inFile.offset < b.inFile.offset; });
    Pieces out;
    std::size_t at = 0;
    for (const Run& r : runs) {
        out.refer(file_.substr(at, r.inFile.offset - at));
        out.take(content, r.inStream, r.inStream + r.inFile.length);
        at = r.inFile.offset + r.inFile.length;
    }
    out.refer(file_.substr(at));
    return out;
}

Pieces CompoundFile::rebuilt(std::size_t replaced, const Pieces& content) const {
    std::vector<std::size_t> sizes(entries_.size(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].reachable || entries_[i].type != kStream) continue;
        if (!chains_[i].fault.empty()) throw BadWorkbook(chains_[i].fault);
        sizes[i] = i == replaced ? content.size() : static_cast<std::size_t>(entries_[i].size);
    }

    // Small streams go to the mini stream, the others get sectors of their own, one after the
    // other in the order of the directory: big streams, mini stream, mini FAT, directory, FAT,
    // DIFAT. So the new file is laid out front to back.
    std::vector<std::uint32_t> fat, miniFat, start(entries_.size(), kEnd);
    const auto allocate = [](std::vector<std::uint32_t>& table, std::size_t n) {
        if (n == 0) return kEnd;
        const auto first = static_cast<std::uint32_t>(table.size());
        for (std::size_t k = 0; k < n; ++k) table.push_back(k + 1 < n ? first + std::uint32_t(k) + 1 : kEnd);
        return first;
    };
    std::vector<std::size_t> bigStreams, smallStreams;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].reachable || entries_[i].type != kStream) continue;
        if (sizes[i] >= kMiniCutoff) {
            start[i] = allocate(fat, ceilDiv(sizes[i], sectorSize_));
            bigStreams.push_back(i);
        } else if (sizes[i] > 0) {
            start[i] = allocate(miniFat, ceilDiv(sizes[i], kMiniSector));
            smallStreams.push_back(i);
        }
    }
    const std::size_t miniSize = miniFat.size() * kMiniSector;
    const std::uint32_t miniStart = allocate(fat, ceilDiv(miniSize, sectorSize_));
    const std::size_t miniFatSectors = ceilDiv(miniFat.size() * 4, sectorSize_);
    const std::uint32_t miniFatStart = allocate(fat, miniFatSectors);
    const std::size_t dirSectors = ceilDiv(entries_.size() * kEntrySize, sectorSize_);
    const std::uint32_t dirStart = allocate(fat, dirSectors);

    // The FAT covers itself and the DIFAT sectors that list it.
    const std::size_t perFat = sectorSize_ / 4, perDifat = perFat - 1, base = fat.size();
    std::size_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const std::size_t needFat = ceilDiv(base + fatSectors + difatSectors, perFat);
        const std::size_t needDifat = needFat > kHeaderDifat ? ceilDiv(needFat - kHeaderDifat, perDifat) : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    fat.insert(fat.end(), fatSectors, kFatSect);
    fat.insert(fat.end(), difatSectors, kDifSect);
    fat.resize(fatSectors * perFat, kFree);

    std::string header(file_.substr(0, kHeaderSize));
    header.resize(sectorSize_, '\0');
    put32(header, 40, sectorSize_ == 512 ? 0 : static_cast<std::uint32_t>(dirSectors));
    put32(header, 44, static_cast<std::uint32_t>(fatSectors));
    put32(header, 48, dirStart);
    put32(header, 60, miniFatSectors ? miniFatStart : kEnd);
    put32(header, 64, static_cast<std::uint32_t>(miniFatSectors));
    put32(header, 68, difatSectors ? static_cast<std::uint32_t>(base + fatSectors) : kEnd);
    put32(header, 72, static_cast<std::uint32_t>(difatSectors));
    std::vector<std::uint32_t> difat;
    for (std::size_t k = 0; k < fatSectors; ++k) difat.push_back(static_cast<std::uint32_t>(base + k));
    difat.resize(kHeaderDifat + difatSectors * perDifat, kFree);
    for (std::size_t i = 0; i < kHeaderDifat; ++i) put32(header, 76 + 4 * i, difat[i]);

    Pieces out;
    out.add(std::move(header));
    // A stream's content, its last sector or mini sector filled up with zeros.
    const auto lay = [&](std::size_t i, std::size_t unit) {
        if (i == replaced) {
            out.take(content, 0, content.size());
        } else {
            for (const Extent& x : extents(i)) out.refer(file_.substr(x.offset, x.length));
        }
        out.zeros(ceilDiv(sizes[i], unit) * unit - sizes[i]);
    };
    for (std::size_t i : bigStreams) lay(i, sectorSize_);
    for (std::size_t i : smallStreams) lay(i, kMiniSector);
    out.zeros(ceilDiv(miniSize, sectorSize_) * sectorSize_ - miniSize);

    const auto table = [&](const std::vector<std::uint32_t>& entries, std::size_t sectors) {
        std::string bytes(sectors * sectorSize_, '\0');
        for (std::size_t k = 0; k < bytes.size() / 4; ++k) put32(bytes, 4 * k, k < entries.size() ? entries[k] : kFree);
        out.add(std::move(bytes));
    };
    table(miniFat, miniFatSectors);

    std::string directory(dirSectors * sectorSize_, '\0');
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::size_t at = kEntrySize * i;
        const Entry& e = entries_[i];
        if (!e.reachable) {  // a free entry: no name, no links
            for (std::size_t link = 68; link < 80; link += 4) put32(directory, at + link, kNoStream);
            continue;
        }
        directory.replace(at, kEntrySize, e.raw);
        if (i == 0) {
            put32(directory, at + 116, miniSize == 0 ? kEnd : miniStart);
            put64(directory, at + 120, miniSize);
        } else if (e.type == kStream) {
            put32(directory, at + 116, start[i]);
            put64(directory, at + 120, sizes[i]);
        }
    }
    out.add(std::move(directory));
    table(fat, fatSectors);

    std::string difatSectorsBytes(difatSectors * sectorSize_, '\0');
    for (std::size_t d = 0; d < difatSectors; ++d) {
        const std::size_t at = d * sectorSize_;
        for (std::size_t i = 0; i < perDifat; ++i)
            put32(difatSectorsBytes, at + 4 * i, difat[kHeaderDifat + d * perDifat + i]);
        put32(difatSectorsBytes, at + 4 * perDifat,
              d + 1 < difatSectors ? static_cast<std::uint32_t>(base + fatSectors + d + 1) : kEnd);
    }
    out.add(std::move(difatSectorsBytes));
    return out;
}

}  // namespace serials
