#include "workbook/xlsx/entryStream.h"

#include <zlib.h>

#include <algorithm>

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipBytes.h"

namespace xlsx {
namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::uint64_t kMiB = 1 << 20;

// Far beyond any list a station works from, small enough that a crafted entry costs seconds.
struct Limit {
    PartKind kind;
    std::uint64_t mib;
};
constexpr Limit kLimits[] = {{PartKind::Small, 16}, {PartKind::SharedStrings, 256}, {PartKind::Sheet, 1024}};

}  // namespace

std::uint64_t inflateLimit(PartKind kind) {
    return std::find_if(std::begin(kLimits), std::end(kLimits), [&](const Limit& l) { return l.kind == kind; })->mib *
           kMiB;
}

struct EntryStream::Inflater {
    z_stream z{};
    Inflater() {
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&z); }
};

EntryStream::EntryStream(const ZipArchive& zip, const ZipEntry& entry, PartKind kind)
    : entry_(entry), in_(zip.data(entry)) {
    if (entry.flags & kEncryptedFlag) throw BadXlsx(texts::encrypted);
    if (entry.method != zipMethod::stored && entry.method != zipMethod::deflated)
        throw BadXlsx(texts::unsupportedMethod(entry.name, entry.method));
    const std::uint64_t limit = inflateLimit(kind);
    if (entry.size > limit) throw BadXlsx(texts::tooLarge(entry.name, limit / kMiB));
    if (entry.method == zipMethod::deflated) {
        inflater_ = std::make_unique<Inflater>();
        buffer_.resize(kChunk);
    }
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

EntryStream::~EntryStream() = default;

// A stream that failed fails alike from then on: what follows a fault says nothing new.
void EntryStream::fail(std::string text) {
    failure_ = std::move(text);
    throw BadXlsx(*failure_);
}

std::string_view EntryStream::more() {
    if (failure_) throw BadXlsx(*failure_);
    if (done_) return {};
    std::string_view out;
    if (!inflater_) {
        out = in_.substr(0, kChunk);
        in_.remove_prefix(out.size());
    } else {
        z_stream& z = inflater_->z;
        z.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        z.avail_out = static_cast<uInt>(buffer_.size());
        int status = Z_OK;
        while (z.avail_out > 0 && status != Z_STREAM_END) {
            // zlib counts in uInt: the input goes in in slices.
            const std::size_t slice = std::min<std::size_t>(in_.size(), kChunk);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in_.data()));
            z.avail_in = static_cast<uInt>(slice);
            status = inflate(&z, Z_NO_FLUSH);
            in_.remove_prefix(slice - z.avail_in);
            if (status == Z_BUF_ERROR && in_.empty()) fail(texts::entryDamaged(entry_.name, "的数据被截断"));
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                fail(texts::entryDamaged(entry_.name, "的压缩数据无效"));
        }
        out = std::string_view(buffer_.data(), buffer_.size() - z.avail_out);
        if (status == Z_STREAM_END && !in_.empty()) fail(texts::entryDamaged(entry_.name, "的压缩数据后有多余的字节"));
        if (status == Z_STREAM_END && out.empty()) return finish();
    }
    if (out.empty()) return finish();
    // More than the directory states is refused as it comes: a bomb never gets further.
    if (entry_.size - out_ < out.size()) fail(texts::entryDamaged(entry_.name, "解压后比目录所记的更长"));
    out_ += out.size();
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
    return out;
}

std::string_view EntryStream::finish() {
    done_ = true;
    if (out_ != entry_.size) fail(texts::entryDamaged(entry_.name, "的数据被截断"));
    if (crc_ != entry_.crc) fail(texts::crcMismatch(entry_.name));
    return {};
}

void EntryStream::drain() {
    while (!more().empty()) {}
}

std::string readEntry(const ZipArchive& zip, const ZipEntry& entry, PartKind kind) {
    EntryStream stream(zip, entry, kind);
    std::string out;
    for (std::string_view chunk; !(chunk = stream.more()).empty();) out += chunk;
    return out;
}

}  // namespace xlsx
