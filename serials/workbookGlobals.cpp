/*
 * Reads the start of the workbook stream: the sheet list and the shared strings. readGlobals
 * checks the first BOF, then walks the records up to EOF, decoding each BOUNDSHEET and building
 * SharedStrings from the SST. SharedStrings keeps no decoded table: its constructor passes over
 * the strings once, noting the place of every kEvery-th one and the indices of those that are
 * empty or "1". Later lookups decode from these places on demand.
 */
#include "workbookGlobals.h"

#include <algorithm>

#include "bytes.h"
#include "errorTexts.h"

namespace serials {
namespace {

constexpr std::uint16_t kBiff8 = 0x0600, kGlobals = 0x0005;

[[noreturn]] void fail(std::string_view detail) { throw BadWorkbook(texts::corrupt(detail)); }

// The name starts at byte 8, after position, kind, count and options. A name of 6 characters
// therefore needs a body of 14 bytes, or 20 when its characters are wide.
SheetEntry boundSheet(const Record& r) {
    if (r.body.size() < 8) fail("工作表列表无效");
    SheetEntry sheet;
    sheet.position = le32(r.body, 0);
    sheet.kind = static_cast<std::uint8_t>(r.body[5]);
    // A ShortXLUnicodeString: 8-bit count, option byte, characters.
    const std::size_t count = static_cast<unsigned char>(r.body[6]);
    const bool wide = r.body[7] & 0x01;
    if (r.body.size() - 8 < count * (wide ? 2 : 1)) fail("工作表列表无效");
    Utf8Builder name(sheet.name);
    for (std::size_t k = 0; k < count; ++k) {
        // The step through unsigned char keeps a byte such as 0xE9 at U+00E9 instead of extending
        // its sign.
        name.put(wide ? le16(r.body, 8 + 2 * k) : static_cast<char16_t>(static_cast<unsigned char>(r.body[8 + k])));
    }
    name.finish();
    return sheet;
}

}  // namespace

namespace {

// Reads one string of the table: its text appended to `text`, or skipped when that is null.
// Returns its number of characters.
std::size_t readString(ContinuedReader& in, std::string* text) {
    const std::uint16_t count = in.u16();
    const std::uint8_t options = in.u8();
    const std::uint16_t runs = options & 0x08 ? in.u16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? in.u32() : 0;
    in.chars(count, !(options & 0x01), text);
    in.skip(4 * std::size_t{runs});
    in.skip(phonetic);
    return count;
}

// The number of UTF-16 characters of a UTF-8 text.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        n += (b & 0xC0) != 0x80;  // a character starts here
        n += b >= 0xF0;           // one beyond the basic plane takes two
    }
    return n;
}

}  // namespace

SharedStrings::SharedStrings(std::string_view stream, const Record& sst) : stream_(stream) {
    ContinuedReader in(stream, sst);
    in.skip(4);  // total number of references
    const std::uint32_t unique = in.u32();
    // Stops early when the data ends before the stated number of strings, so size_ counts the
    // strings actually passed.
    for (; size_ < unique && !in.atEnd(); ++size_) {
        if (size_ % kEvery == 0) {
            places_.push_back({static_cast<std::uint32_t>(in.part().offset), static_cast<std::uint32_t>(in.at())});
        }
        const Place start{static_cast<std::uint32_t>(in.part().offset), static_cast<std::uint32_t>(in.at())};
        const std::size_t count = readString(in, nullptr);
        // Indices are added in ascending order, which the binary searches in isEmpty and isOne
        // rely on.
        if (count == 0) empties_.push_back(static_cast<std::uint32_t>(size_));
        // Only strings of one character can be "1", so the others are never decoded here.
        if (count == 1) {  // read again, this time made
            ContinuedReader again(stream, recordAt(stream, start.record), start.at);
            std::string c;
            readString(again, &c);
            if (c == "1") ones_.push_back(static_cast<std::uint32_t>(size_));
        }
    }
    records_ = stream.substr(sst.offset, in.part().end() - sst.offset);
}

// The index must be below size_. Goes to the nearest noted place at or before it and skips the
// rest: if kEvery were 8, index 19 would start at place 2 and skip 3 strings.
ContinuedReader SharedStrings::readerAt(std::size_t index) const {
    const Place p = places_[index / kEvery];
    ContinuedReader in(stream_, recordAt(stream_, p.record), p.at);
    for (std::size_t k = index % kEvery; k > 0; --k) readString(in, nullptr);
    return in;
}

std::string SharedStrings::text(std::size_t index) const {
    ContinuedReader in = readerAt(index);
    std::string out;
    readString(in, &out);
    return out;
}

bool SharedStrings::isEmpty(std::size_t index) const { return std::binary_search(empties_.begin(), empties_.end(), index); }

bool SharedStrings::isOne(std::size_t index) const { return std::binary_search(ones_.begin(), ones_.end(), index); }

// The lowest index whose text is "1", or nothing if the table has none.
std::optional<std::uint32_t> SharedStrings::one() const {
    if (ones_.empty()) return std::nullopt;
    return ones_.front();
}

// Returns all matching indices in ascending order, since the same text may stand in the table more
// than once.
std::vector<std::uint32_t> SharedStrings::find(std::string_view text) const {
    std::vector<std::uint32_t> found;
    if (size_ == 0) return found;
    const std::size_t length = utf16Length(text);
    ContinuedReader in(stream_, recordAt(stream_, places_[0].record), places_[0].at);
    for (std::uint32_t i = 0; i < size_; ++i) {
        // Only a string of the same length is made and compared.
        ContinuedReader start = in;
        // This call also moves the reader on to the next string, so it has to run for every entry,
        // match or not.
        if (readString(in, nullptr) != length) continue;
        std::string candidate;
        readString(start, &candidate);
        if (candidate == text) found.push_back(i);
    }
    return found;
}

WorkbookGlobals readGlobals(std::string_view stream) {
    RecordWalk walk(stream);
    Record r;
    if (!walk.next(r) || r.type != rt::Bof || r.body.size() < 4) fail("工作簿数据流不以 BOF 记录开始");
    // Tested before the substream type, so an older version gets its own message.
    if (le16(r.body, 0) != kBiff8) throw BadWorkbook(texts::olderFormat);
    if (le16(r.body, 2) != kGlobals) fail("工作簿数据流不以全局区开始");

    WorkbookGlobals globals;
    // Stops at the first EOF; the sheets' own records come after it and are not visited.
    while (walk.next(r) && r.type != rt::Eof) {
        switch (r.type) {
            case rt::FilePass: throw BadWorkbook(texts::encrypted);
            case rt::BoundSheet: globals.sheets.push_back(boundSheet(r)); break;
            case rt::Sst: globals.sharedStrings = SharedStrings(stream, r); break;
            default: break;
        }
    }
    return globals;
}

}  // namespace serials
