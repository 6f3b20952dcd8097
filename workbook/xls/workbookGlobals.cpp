#include "workbook/xls/workbookGlobals.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "workbook/xls/bytes.h"
#include "workbook/workbookTexts.h"

namespace serials {
namespace {

constexpr std::uint16_t kBiff8 = 0x0600, kGlobals = 0x0005;

SheetEntry boundSheet(const Record& r) {
    if (r.body.size() < 8) failDamaged("工作表列表无效");
    SheetEntry sheet;
    sheet.position = le32(r.body, 0);
    sheet.kind = static_cast<std::uint8_t>(r.body[5]);
    // A ShortXLUnicodeString: 8-bit count, option byte, characters.
    const std::size_t count = static_cast<unsigned char>(r.body[6]);
    const bool wide = r.body[7] & 0x01;
    if (r.body.size() - 8 < count * (wide ? 2 : 1)) failDamaged("工作表列表无效");
    Utf8Builder name(sheet.name);
    for (std::size_t k = 0; k < count; ++k) {
        name.put(wide ? le16(r.body, 8 + 2 * k) : static_cast<char16_t>(static_cast<unsigned char>(r.body[8 + k])));
    }
    name.finish();
    return sheet;
}

}  // namespace

namespace {

// Reads one string of the table: its text appended to `text`, or skipped when that is null; when
// `travels` is given, whether it could be a serial (no NUL, no unpaired surrogate).
// Returns its number of characters.
std::size_t readString(ContinuedReader& in, std::string* text, bool* travels = nullptr) {
    const std::uint16_t count = in.u16();
    const std::uint8_t options = in.u8();
    const std::uint16_t runs = options & 0x08 ? in.u16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? in.u32() : 0;
    if (travels) {
        *travels = in.charsTravel(count, !(options & 0x01));
    } else {
        in.chars(count, !(options & 0x01), text);
    }
    in.skip(4 * std::size_t{runs});
    in.skip(phonetic);
    return count;
}

// A fingerprint of a text from its length and its last characters (where the serials of a list
// differ): texts that read alike have the same one. `at(k)` gives the k-th UTF-16 character.
template <class CharAt>
std::uint16_t fingerprint(std::size_t count, const CharAt& at) {
    std::uint32_t print = static_cast<std::uint32_t>(count) * 0x9E37u;
    for (std::size_t k = count > 4 ? count - 4 : 0; k < count; ++k) print = print * 31 + at(k);
    return static_cast<std::uint16_t>(print ^ print >> 16);
}

// The fingerprint of the next string's characters, when they lie in the reader's record.
std::optional<std::uint16_t> fingerprintInPlace(const ContinuedReader& in, std::size_t count, bool compressed) {
    const std::string_view body = in.part().body;
    const std::size_t at = in.at(), width = compressed ? 1 : 2;
    if (at > body.size() || count > (body.size() - at) / width) return std::nullopt;
    if (compressed) {
        return fingerprint(count, [&](std::size_t k) { return static_cast<unsigned char>(body[at + k]); });
    }
    return fingerprint(count, [&](std::size_t k) { return le16(body, at + 2 * k); });
}

// Reads one string of the table as readString does, telling whether it could be a serial and
// its fingerprint where its characters lie in one record.
std::size_t readStringNoted(ContinuedReader& in, bool& travels, std::optional<std::uint16_t>& print) {
    // Mostly a string lies whole in its record, one byte a character, without formatting runs or
    // phonetic data: read where it stands.
    const std::string_view body = in.part().body;
    const std::size_t at = in.at();
    if (at < body.size() && body.size() - at >= 3 && (body[at + 2] & 0x0D) == 0 &&
        le16(body, at) <= body.size() - at - 3) {
        const std::size_t count = le16(body, at);
        const auto* chars = reinterpret_cast<const unsigned char*>(body.data() + at + 3);
        travels = std::memchr(chars, 0, count) == nullptr;
        print = fingerprint(count, [&](std::size_t k) { return chars[k]; });
        in.skip(3 + count);
        return count;
    }
    const std::uint16_t count = in.u16();
    const std::uint8_t options = in.u8();
    const std::uint16_t runs = options & 0x08 ? in.u16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? in.u32() : 0;
    const bool compressed = !(options & 0x01);
    print = fingerprintInPlace(in, count, compressed);
    travels = in.charsTravel(count, compressed);
    in.skip(4 * std::size_t{runs});
    in.skip(phonetic);
    return count;
}

// Reads one string of the table, telling whether it reads `text`.
bool readStringIs(ContinuedReader& in, std::u16string_view text) {
    const std::uint16_t count = in.u16();
    const std::uint8_t options = in.u8();
    const std::uint16_t runs = options & 0x08 ? in.u16() : 0;
    const std::uint32_t phonetic = options & 0x04 ? in.u32() : 0;
    const bool compressed = !(options & 0x01);
    bool is = false;
    if (count == text.size()) {
        ContinuedReader chars = in;
        is = chars.charsAre(text, compressed);
    }
    in.chars(count, compressed, nullptr);
    in.skip(4 * std::size_t{runs});
    in.skip(phonetic);
    return is;
}

// UTF-8 as UTF-16; nullopt when it is no UTF-8 (no text of a workbook reads so).
std::optional<std::u16string> utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > utf8.size()) return std::nullopt;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (b & 0x3F);
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += n;
    }
    return out;
}

}  // namespace

SharedStrings::SharedStrings(std::string_view stream, const Record& sst) : stream_(stream) {
    ContinuedReader in(stream, sst);
    in.skip(4);  // total number of references
    const std::uint32_t unique = in.u32();
    prints_.reserve(std::min<std::size_t>(unique, stream.size() / 3));  // a string takes 3 bytes at least
    for (; size_ < unique && !in.atEnd(); ++size_) {
        if (size_ % kEvery == 0) {
            places_.push_back({static_cast<std::uint32_t>(in.part().offset), static_cast<std::uint32_t>(in.at())});
        }
        const Place start{static_cast<std::uint32_t>(in.part().offset), static_cast<std::uint32_t>(in.at())};
        bool travels = true;
        std::optional<std::uint16_t> print;
        const std::size_t count = readStringNoted(in, travels, print);
        prints_.push_back(print.value_or(0));
        if (!print) unprinted_.push_back(static_cast<std::uint32_t>(size_));
        if (count == 0) empties_.push_back(static_cast<std::uint32_t>(size_));
        if (count > 0 && !travels) notSerials_.push_back(static_cast<std::uint32_t>(size_));
        if (count == 1) {  // read again, this time made
            ContinuedReader again(stream, recordAt(stream, start.record), start.at);
            std::string c;
            readString(again, &c);
            if (c == "1") ones_.push_back(static_cast<std::uint32_t>(size_));
        }
    }
    records_ = stream.substr(sst.offset, in.part().end() - sst.offset);
}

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

std::optional<std::uint32_t> SharedStrings::one() const {
    if (ones_.empty()) return std::nullopt;
    return ones_.front();
}

std::vector<std::string> SharedStrings::texts(const std::vector<std::uint32_t>& sortedIndices) const {
    std::vector<std::string> out;
    if (sortedIndices.empty()) return out;
    std::size_t at = sortedIndices.front();
    ContinuedReader in = readerAt(at);
    for (std::uint32_t wanted : sortedIndices) {
        if (wanted < at) {  // a repeat
            out.push_back(out.back());
            continue;
        }
        for (; at < wanted; ++at) readString(in, nullptr);
        readString(in, &out.emplace_back());
        ++at;
    }
    return out;
}

// Only the strings whose fingerprint is the text's, and those that have none, are compared; a
// reader moves on from one to the next, or starts afresh from the nearest kept place when that is
// closer: never more than one walk of the table.
std::vector<std::uint32_t> SharedStrings::find(std::string_view text) const {
    std::vector<std::uint32_t> found;
    const auto wanted = utf16(text);
    if (size_ == 0 || !wanted) return found;
    const std::uint16_t print = fingerprint(wanted->size(), [&](std::size_t k) { return (*wanted)[k]; });
    std::vector<std::uint32_t> alike, candidates;
    for (std::uint32_t i = 0; i < prints_.size(); ++i) {
        if (prints_[i] == print) alike.push_back(i);
    }
    std::set_union(alike.begin(), alike.end(), unprinted_.begin(), unprinted_.end(), std::back_inserter(candidates));
    std::optional<ContinuedReader> in;
    std::size_t at = 0;  // the string `in` is at
    for (const std::uint32_t i : candidates) {
        if (!in || i - at > i % kEvery) {
            in = readerAt(i);
            at = i;
        }
        for (; at < i; ++at) readString(*in, nullptr);
        if (readStringIs(*in, *wanted)) found.push_back(i);
        ++at;
    }
    return found;
}

WorkbookGlobals readGlobals(std::string_view stream) {
    RecordWalk walk(stream);
    Record r;
    if (!walk.next(r) || r.type != rt::Bof || r.body.size() < 4) failDamaged("工作簿数据流不以 BOF 记录开始");
    if (le16(r.body, 0) != kBiff8) throw BadWorkbook(texts::olderFormat);
    if (le16(r.body, 2) != kGlobals) failDamaged("工作簿数据流不以全局区开始");

    WorkbookGlobals globals;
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
