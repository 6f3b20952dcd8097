// UTF-16 and UTF-8 for the portable code: the workbook stores its texts as UTF-16, the ODBC
// wide-character calls take 2-byte units (SQLWCHAR, on Windows and in unixODBC alike), and data
// source files may be saved as UTF-16.
#pragma once

#include <string>
#include <string_view>

// Appends UTF-16 code units to `out` as UTF-8; an unpaired surrogate is kept as the three bytes
// of its code point, as no valid UTF-8 has them.
class Utf8Builder {
public:
    explicit Utf8Builder(std::string& out) : out_(out) {}
    void put(char16_t c);
    void finish();  // after the last unit

private:
    std::string& out_;
    char16_t high_ = 0;  // a high surrogate waiting for its pair
};

std::u16string toUtf16(std::string_view utf8);
// Through the builder: a surrogate without its other half stays as stored, never merged with
// the unit after it.
std::string toUtf8(std::u16string_view utf16);
