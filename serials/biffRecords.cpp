/*
 * Splits a workbook stream into records, reads strings out of them as UTF-8, and builds single
 * records. splitRecords comes first; its result feeds ContinuedReader for data spread over
 * CONTINUE records, while unicodeString handles a string held in one body. Record bodies and
 * reader parts are views into the stream, so its bytes must outlive them. Data that ends too early
 * is reported by throwing BadWorkbook.
 */
#include "biffRecords.h"

#include "bytes.h"
#include "errorTexts.h"

namespace serials {
namespace {

[[noreturn]] void fail(std::string_view detail) { throw BadWorkbook(texts::corrupt(detail)); }

// Each branch adds one more byte of six payload bits: U+4E2D takes the third and becomes E4 B8 AD.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::vector<Record> splitRecords(std::string_view stream) {
    std::vector<Record> records;
    std::size_t at = 0;
    while (stream.size() - at >= 4) {
        const std::size_t length = le16(stream, at + 2);
        // Comparing what remains, rather than adding to `at`, keeps `at` within the stream, so the
        // unsigned subtraction in the loop condition cannot wrap.
        if (stream.size() - at - 4 < length) fail("记录超出工作簿数据流的末尾");
        records.push_back({le16(stream, at), at, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

ContinuedReader::ContinuedReader(const std::vector<Record>& records, std::size_t first) {
    parts_.push_back(records[first].body);
    // The first record of another type ends the run, so later CONTINUE records belonging to
    // something else are not picked up.
    for (std::size_t i = first + 1; i < records.size() && records[i].type == rt::Continue; ++i) {
        parts_.push_back(records[i].body);
    }
}

bool ContinuedReader::nextPart() {
    if (part_ + 1 >= parts_.size()) return false;
    ++part_;
    at_ = 0;
    return true;
}

bool ContinuedReader::atEnd() {
    // A loop, because a CONTINUE body may be empty; as a side effect the position moves to the
    // next unread byte.
    while (at_ == parts_[part_].size()) {
        if (!nextPart()) return true;
    }
    return false;
}

std::uint8_t ContinuedReader::u8() {
    if (atEnd()) fail("字符串数据不完整");
    return static_cast<std::uint8_t>(parts_[part_][at_++]);
}

std::uint16_t ContinuedReader::u16() {
    // The low byte is read in its own statement because the operands of | have no fixed evaluation
    // order. Going through u8 also lets a number straddle two parts.
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
}

std::uint32_t ContinuedReader::u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
}

void ContinuedReader::skip(std::size_t n) {
    while (n > 0) {
        if (atEnd()) fail("字符串数据不完整");
        const std::size_t step = std::min(n, parts_[part_].size() - at_);
        at_ += step;
        n -= step;
    }
}

std::string ContinuedReader::chars(std::size_t count, bool compressed) {
    std::u16string text;
    while (count > 0) {
        // atEnd is not used here: it would cross into the next part unnoticed, and the option byte
        // there would be read as a character.
        if (at_ == parts_[part_].size()) {
            if (!nextPart()) fail("字符串数据不完整");
            // The width can change in mid-string, so `width` is worked out again on each pass.
            compressed = !(u8() & 0x01);
            continue;
        }
        const std::string_view part = parts_[part_];
        const std::size_t width = compressed ? 1 : 2;
        const std::size_t n = std::min(count, (part.size() - at_) / width);
        // A single byte left over in a two-byte run gives n = 0: a character split between parts
        // is rejected.
        if (n == 0) fail("字符串数据不完整");
        for (std::size_t k = 0; k < n; ++k, at_ += width) {
            text += compressed ? static_cast<char16_t>(static_cast<unsigned char>(part[at_])) : le16(part, at_);
        }
        count -= n;
    }
    return utf8(text);
}

std::string unicodeString(std::string_view body, std::size_t& at) {
    if (body.size() < at + 3) fail("字符串数据不完整");
    const std::size_t count = le16(body, at);
    const bool wide = body[at + 2] & 0x01;
    at += 3;
    const std::size_t bytes = count * (wide ? 2 : 1);
    // Checked before the loop, whose reads have no bounds test of their own; `at` has already
    // passed the 3 header bytes.
    if (body.size() - at < bytes) fail("字符串数据不完整");
    std::u16string text;
    for (std::size_t k = 0; k < count; ++k) {
        text += wide ? le16(body, at + 2 * k) : static_cast<char16_t>(static_cast<unsigned char>(body[at + k]));
    }
    at += bytes;
    return utf8(text);
}

std::string utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // A pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The extra ++i skips the second half.
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
        }
    }
    return out;
}

std::string makeRecord(std::uint16_t type, std::string_view body) {
    std::string out;
    append16(out, type);
    // The length counts the body without the 4 header bytes, as splitRecords expects. The body is
    // written whole, never divided into CONTINUE records.
    append16(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    return out;
}

}  // namespace serials
