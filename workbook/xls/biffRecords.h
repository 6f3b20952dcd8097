// The record stream of a BIFF8 workbook, walked in place: a record is its header's place and a
// view of its body, nothing is copied and nothing is kept; strings may run on into CONTINUE records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf16.h"
#include "workbook/xls/bytes.h"

namespace serials {

namespace rt {  // record types
inline constexpr std::uint16_t Formula = 0x0006, Eof = 0x000A, FilePass = 0x002F, Continue = 0x003C,
                               DefColWidth = 0x0055, BoundSheet = 0x0085, MulRk = 0x00BD, MulBlank = 0x00BE,
                               RString = 0x00D6, DbCell = 0x00D7, Sst = 0x00FC, LabelSst = 0x00FD, Dimensions = 0x0200,
                               Blank = 0x0201, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, String = 0x0207,
                               Row = 0x0208, Index = 0x020B, Array = 0x0221, Table = 0x0236, Rk = 0x027E,
                               ShrFmla = 0x04BC, Bof = 0x0809;
}

namespace ptg {  // the tokens a formula's parsed expression may open with
inline constexpr std::uint8_t Exp = 0x01, Tbl = 0x02;  // part of a shared or array formula; of a data table
}

struct Record {
    std::uint16_t type = 0;
    std::size_t offset = 0;  // of its header in the stream
    std::string_view body;
    std::size_t end() const { return offset + 4 + body.size(); }
};

// Whether a whole record header fits at `offset`; fewer than four bytes at the end are ignored.
inline bool hasRecordAt(std::string_view stream, std::size_t offset) {
    return offset <= stream.size() && stream.size() - offset >= 4;
}
[[noreturn]] void recordPastEnd();
[[noreturn]] void stringIncomplete();
// The record whose header is at `offset` (hasRecordAt must hold). One that runs past the end
// of the stream is a BadWorkbook.
inline Record recordAt(std::string_view stream, std::size_t offset) {
    const std::size_t length = le16(stream, offset + 2);
    if (stream.size() - offset - 4 < length) recordPastEnd();
    return {le16(stream, offset), offset, std::string_view(stream.data() + offset + 4, length)};
}

// The records from `offset` on, one after the other.
class RecordWalk {
public:
    explicit RecordWalk(std::string_view stream, std::size_t offset = 0) : stream_(stream), at_(offset) {}
    bool next(Record& r) {
        if (!hasRecordAt(stream_, at_)) return false;
        // Each record's place hangs on the one before, so memory is asked for a page early.
        if (stream_.size() - at_ > kAhead) __builtin_prefetch(stream_.data() + at_ + kAhead);
        r = recordAt(stream_, at_);
        at_ = r.end();
        return true;
    }

private:
    static constexpr std::size_t kAhead = 4096;
    std::string_view stream_;
    std::size_t at_;
};

// The body of a record and of the CONTINUE records right after it, read as one, from `at`
// within the body of `first`. Characters that run on into a CONTINUE start it with a fresh
// option byte (compressed or not).
class ContinuedReader {
public:
    ContinuedReader(std::string_view stream, const Record& first, std::size_t at = 0)
        : stream_(stream), part_(first), at_(at) {}
    std::uint8_t u8() { return at_ < part_.body.size() ? static_cast<std::uint8_t>(part_.body[at_++]) : u8Slow(); }
    std::uint16_t u16() {
        if (at_ + 2 > part_.body.size()) return u16Slow();
        at_ += 2;
        return le16(part_.body, at_ - 2);
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    void skip(std::size_t n) {
        if (n <= part_.body.size() - at_) {  // a count from the file could wrap at_ + n
            at_ += n;
        } else {
            skipSlow(n);
        }
    }
    // `count` UTF-16 characters, stored one byte each when `compressed`: appended to `out` as
    // UTF-8, or skipped when `out` is null.
    void chars(std::size_t count, bool compressed, std::string* out) {
        if (!out && at_ + count * (compressed ? 1 : 2) <= part_.body.size()) {
            at_ += count * (compressed ? 1 : 2);
            return;
        }
        charsSlow(count, compressed, out);
    }
    // Skips `count` characters as chars() does; false when one is a NUL or an unpaired surrogate.
    bool charsTravel(std::size_t count, bool compressed) {
        if (compressed && at_ + count <= part_.body.size()) {
            const char* chars = part_.body.data() + at_;
            at_ += count;
            return std::memchr(chars, 0, count) == nullptr;
        }
        bool travel = true;
        char16_t high = 0;  // a high surrogate waiting for its pair
        eachChar(count, compressed, [&](char16_t c) {
            const bool low = c >= 0xDC00 && c < 0xE000;
            if (c == 0 || (high != 0) != low) travel = false;
            high = c >= 0xD800 && c < 0xDC00 ? c : 0;
            return true;
        });
        return travel && high == 0;
    }
    // Whether the next characters, as many as `text` holds, are `text`. Where the reader is
    // afterwards is not told.
    bool charsAre(std::u16string_view text, bool compressed) {
        const std::size_t width = compressed ? 1 : 2;
        if (text.size() <= (part_.body.size() - at_) / width) {  // mostly: compared in place
            const char* chars = part_.body.data() + at_;
            at_ += text.size() * width;
            // From the end: serials of one list mostly differ in their last characters.
            for (std::size_t k = text.size(); k-- > 0;) {
                const char16_t c = compressed ? static_cast<unsigned char>(chars[k])
                                              : le16(std::string_view(chars, 2 * text.size()), 2 * k);
                if (c != text[k]) return false;
            }
            return true;
        }
        std::size_t k = 0;
        return eachChar(text.size(), compressed, [&](char16_t c) { return c == text[k++]; });
    }
    bool atEnd() { return at_ >= part_.body.size() && atEndOfParts(); }
    // Where the next byte is: the record holding it and the place within its body.
    const Record& part() const { return part_; }
    std::size_t at() const { return at_; }

private:
    // Visits `count` characters until `visit` returns false; false then.
    template <class Visit>
    bool eachChar(std::size_t count, bool compressed, const Visit& visit) {
        while (count > 0) {
            if (at_ >= part_.body.size()) {
                if (!nextPart()) stringIncomplete();
                compressed = !(u8() & 0x01);  // a character run on into a CONTINUE record
                continue;
            }
            const std::string_view part = part_.body;
            const std::size_t width = compressed ? 1 : 2;
            const std::size_t n = std::min(count, (part.size() - at_) / width);
            if (n == 0) stringIncomplete();
            for (std::size_t k = 0; k < n; ++k, at_ += width) {
                if (!visit(compressed ? static_cast<char16_t>(static_cast<unsigned char>(part[at_]))
                                      : le16(part, at_))) {
                    at_ += width;
                    return false;
                }
            }
            count -= n;
        }
        return true;
    }
    bool nextPart();
    bool atEndOfParts();
    std::uint8_t u8Slow();
    std::uint16_t u16Slow();
    void skipSlow(std::size_t n);
    void charsSlow(std::size_t count, bool compressed, std::string* out);

    std::string_view stream_;
    Record part_;
    std::size_t at_;
};

// The stream up to the EOF of its last substream: what follows (padding, stray bytes, a record
// cut short) is no part of the workbook and is neither read nor changed.
std::string_view substreams(std::string_view stream);

// An XLUnicodeString (16-bit count, option byte, characters) within one record, from `at`;
// `at` moves past it.
std::string unicodeString(std::string_view body, std::size_t& at);

// A record's bytes: header and body.
std::string makeRecord(std::uint16_t type, std::string_view body);

}  // namespace serials
