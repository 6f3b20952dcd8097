// The Windows half of libraryText.h: the text in the system's ANSI code page.
#include "common/textConversion.h"
#include "device/libraryText.h"

std::variant<LibraryText, TextRefusal> toLibraryText(std::wstring_view text) {
    const auto ansi = toAnsi(text);
    if (!ansi) return TextRefusal::Unrepresentable;
    return LibraryText::fromAnsi(*ansi);
}
