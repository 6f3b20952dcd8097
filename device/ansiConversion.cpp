// The Windows half of libraryText.h: conversions through the system's ANSI code page.
#include <windows.h>

#include "libraryText.h"

std::variant<LibraryText, TextRefusal> toLibraryText(std::wstring_view text) {
    if (text.empty()) return LibraryText::fromAnsi({});
    const int length = static_cast<int>(text.size());
    // Best-fit mapping would silently turn characters into look-alikes, so it is switched off
    // and any substitution counts as unrepresentable.
    BOOL substituted = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &substituted);
    if (size <= 0 || substituted) return TextRefusal::Unrepresentable;
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), length, ansi.data(), size, nullptr, &substituted);
    if (substituted) return TextRefusal::Unrepresentable;
    return LibraryText::fromAnsi(ansi);
}

std::wstring fromAnsi(std::string_view ansi) {
    if (ansi.empty()) return {};
    const int length = static_cast<int>(ansi.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, text.data(), size);
    return text;
}
