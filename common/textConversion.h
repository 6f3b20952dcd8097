// Texts between the portable code (UTF-8), the windows (UTF-16) and the library and other
// byte-text interfaces (the system's ANSI code page).
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view text);

// ANSI bytes to UTF-16.
std::wstring fromAnsi(std::string_view ansi);
// UTF-16 to ANSI bytes; nullopt when a character has no form in the code page. Best-fit
// mapping is off: a look-alike would be a different text.
std::optional<std::string> toAnsi(std::wstring_view text);
