// The record stream of a BIFF8 workbook: records split by their headers, and the strings that
// may run on into CONTINUE records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serials {

namespace rt {  // record types
inline constexpr std::uint16_t Formula = 0x0006, Eof = 0x000A, FilePass = 0x002F, Continue = 0x003C,
                               DefColWidth = 0x0055, BoundSheet = 0x0085, MulRk = 0x00BD, MulBlank = 0x00BE,
                               RString = 0x00D6, DbCell = 0x00D7, Sst = 0x00FC, LabelSst = 0x00FD,
                               Dimensions = 0x0200, Blank = 0x0201, Number = 0x0203, Label = 0x0204,
                               BoolErr = 0x0205, String = 0x0207, Row = 0x0208, Index = 0x020B, Array = 0x0221,
                               Table = 0x0236, Rk = 0x027E, ShrFmla = 0x04BC, Bof = 0x0809;
}

struct Record {
    std::uint16_t type = 0;
    std::size_t offset = 0;  // of its header in the stream
    std::string_view body;
    std::size_t end() const { return offset + 4 + body.size(); }
};

// Every record of the stream in order. Fewer than four bytes left over at the end are ignored;
// a record running past the end is a BadWorkbook.
std::vector<Record> splitRecords(std::string_view stream);

// The bodies of record `first` and of the CONTINUE records right after it, read as one.
// Characters that run on into a CONTINUE start it with a fresh option byte (compressed or not).
class ContinuedReader {
public:
    ContinuedReader(const std::vector<Record>& records, std::size_t first);
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    void skip(std::size_t n);
    // `count` UTF-16 characters, stored one byte each when `compressed`; returned as UTF-8.
    std::string chars(std::size_t count, bool compressed);
    bool atEnd();

private:
    bool nextPart();
    std::vector<std::string_view> parts_;
    std::size_t part_ = 0, at_ = 0;
};

// An XLUnicodeString (16-bit count, option byte, characters) within one record, from `at`;
// `at` moves past it.
std::string unicodeString(std::string_view body, std::size_t& at);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8(std::u16string_view text);

// A record's bytes: header and body.
std::string makeRecord(std::uint16_t type, std::string_view body);

}  // namespace serials
