// UTF-8 to UTF-16 and back, for the ODBC wide-character calls (2-byte SQLWCHAR on Windows and in
// unixODBC alike) and for data source files saved as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace serials {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace serials
