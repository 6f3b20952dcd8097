/*
 * Converts between UTF-16 and UTF-8 or the system's ANSI code page, sizing each string with a
 * first system call and filling it with a second. Only toAnsi tells a failure apart from an empty
 * text.
 */
#include "common/textConversion.h"

#include <windows.h>

namespace {

// Bytes in the code page as UTF-16; a conversion the system refuses gives an empty text.
std::wstring wideFrom(UINT codePage, std::string_view bytes) {
    // The system call treats a length of 0 as an error, so empty input is answered here.
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    // With an explicit length the view needs no terminator, and n counts none.
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), n);
    return text;
}

}  // namespace

std::wstring widen(std::string_view utf8) { return wideFrom(CP_UTF8, utf8); }

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring fromAnsi(std::string_view ansi) { return wideFrom(CP_ACP, ansi); }

std::optional<std::string> toAnsi(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    BOOL substituted = FALSE;
    // Without WC_NO_BEST_FIT_CHARS the system may put in a look-alike character and leave
    // substituted unset, and the changed text would pass as exact.
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &substituted);
    if (n <= 0 || substituted) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, ansi.data(), n, nullptr, &substituted);
    if (substituted) return std::nullopt;
    return ansi;
}
