// Bytes of a Windows code page as UTF-8, for showing the library's texts as it reads them. The
// console asks with the system's ANSI code page; the tests with any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trace {

// The text in UTF-8; nullopt when the bytes are not a valid text of the code page (a lead byte
// without its trail byte, a byte the code page leaves undefined).
std::optional<std::string> decodeCodePage(std::string_view bytes, unsigned codePage);

}  // namespace trace
