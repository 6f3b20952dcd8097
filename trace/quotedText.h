// The library's texts as the event log shows them: decoded from their code page and quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trace {

// The most of a text a line shows: what the library's 255-byte buffers hold.
inline constexpr std::size_t ShownTextBytes = 254;

// `bytes` decoded and in quotes. Printable ASCII stays; other characters of the code page
// appear as themselves; control characters, the quote, the backslash and bytes that are no
// character of the code page appear as \xHH, so the bytes sent can always be read back.
std::string quoteCodePageText(std::string_view bytes, unsigned codePage);

// A UTF-8 text of the console's own (a serial, a file name) in quotes, escaped the same way.
std::string quoteUtf8(std::string_view utf8);

// A zero-terminated text argument as the library gets it: NULL for a null pointer; past
// ShownTextBytes the rest is counted, not shown.
std::string describeText(const char* text, unsigned codePage);

}  // namespace trace
