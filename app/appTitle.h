// The application's title and the general error report's full-stop rule. Portable.
#pragma once

#include <string>
#include <string_view>

// The title: the program file's name up to its first full stop, every character after the
// first in lower case ("Brasklet.exe" -> "Brasklet"). `fileName` may carry a folder.
std::wstring applicationTitle(std::wstring_view fileName);

// An error text as the general error report shows it: a full stop is appended when the last
// character sorts after the full stop (so none after '.', '!', ',', ')' or a blank).
std::wstring withFullStop(std::wstring text);
