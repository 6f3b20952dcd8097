// Texts as the simulator writes them into its log, its state lines and its state file:
// quoted, with unprintable bytes, the quote and the backslash as \xHH, so that the bytes the
// library received can be read back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

enum class HighBytes { Escape, Keep };

// "..." with escapes; bytes 0x80..0xFF are kept as they are with HighBytes::Keep (the state
// lines, shown by the panel in the ANSI code page) and escaped otherwise (log, state file).
std::string quoteText(std::string_view bytes, HighBytes high = HighBytes::Escape);

// The bytes of a text written by quoteText; nullopt if it is not such a text.
std::optional<std::string> unquoteText(std::string_view quoted);

}  // namespace sim
