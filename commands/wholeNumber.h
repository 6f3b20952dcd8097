// Reading a field's text as a whole number the way the operator's spin field does: leading
// blanks, an optional sign, decimal digits or hexadecimal after "$" or "0x". Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> parseWholeNumber(std::wstring_view text);
