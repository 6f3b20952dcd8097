#include "workbook/xls/biffRecords.h"

#include <algorithm>

#include "workbook/xls/bytes.h"
#include "workbook/workbookTexts.h"

namespace serials {

void recordPastEnd() { failDamaged("记录超出工作簿数据流的末尾"); }

void stringIncomplete() { failDamaged("字符串数据不完整"); }

bool ContinuedReader::nextPart() {
    const std::size_t next = part_.end();
    if (!hasRecordAt(stream_, next) || le16(stream_, next) != rt::Continue) return false;
    part_ = recordAt(stream_, next);
    at_ = 0;
    return true;
}

bool ContinuedReader::atEndOfParts() {
    while (at_ >= part_.body.size()) {
        if (!nextPart()) return true;
    }
    return false;
}

std::uint8_t ContinuedReader::u8Slow() {
    if (atEnd()) stringIncomplete();
    return static_cast<std::uint8_t>(part_.body[at_++]);
}

std::uint16_t ContinuedReader::u16Slow() {
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
}

void ContinuedReader::charsSlow(std::size_t count, bool compressed, std::string* out) {
    std::optional<Utf8Builder> text;
    if (out) text.emplace(*out);
    eachChar(count, compressed, [&](char16_t c) {
        if (text) text->put(c);
        return true;
    });
    if (text) text->finish();
}

void ContinuedReader::skipSlow(std::size_t n) {
    while (n > 0) {
        if (atEnd()) stringIncomplete();
        const std::size_t step = std::min(n, part_.body.size() - at_);
        at_ += step;
        n -= step;
    }
}

std::string_view substreams(std::string_view stream) {
    std::size_t end = 0, at = 0;
    int depth = 0;
    while (hasRecordAt(stream, at)) {
        const std::size_t length = le16(stream, at + 2);
        if (stream.size() - at - 4 < length) break;
        const std::uint16_t type = le16(stream, at);
        if (depth == 0 && type != rt::Bof) break;
        depth += type == rt::Bof ? 1 : type == rt::Eof ? -1 : 0;
        at += 4 + length;
        if (depth == 0) end = at;
    }
    return stream.substr(0, end);
}

std::string unicodeString(std::string_view body, std::size_t& at) {
    if (body.size() < at + 3) stringIncomplete();
    const std::size_t count = le16(body, at);
    const bool wide = body[at + 2] & 0x01;
    at += 3;
    const std::size_t bytes = count * (wide ? 2 : 1);
    if (body.size() - at < bytes) stringIncomplete();
    std::string out;
    Utf8Builder text(out);
    for (std::size_t k = 0; k < count; ++k) {
        text.put(wide ? le16(body, at + 2 * k) : static_cast<char16_t>(static_cast<unsigned char>(body[at + k])));
    }
    text.finish();
    at += bytes;
    return out;
}

std::string makeRecord(std::uint16_t type, std::string_view body) {
    std::string out;
    append16(out, type);
    append16(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    return out;
}

}  // namespace serials
