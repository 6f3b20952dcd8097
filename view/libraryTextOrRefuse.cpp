/*
 * Converts a text for the library; when that is refused, the operator sees one message joined from
 * `what`, the cause and the not-sent ending, and the caller gets nullopt.
 */
#include "view/libraryTextOrRefuse.h"

#include <string>
#include <variant>

#include "view/consoleTexts.h"

std::optional<LibraryText> LibraryTextOrRefuse(FormView& form, std::wstring_view text, std::wstring_view what) {
    auto converted = toLibraryText(text);
    if (auto* ok = std::get_if<LibraryText>(&converted)) return *ok;
    const bool tooLong = std::get<TextRefusal>(converted) == TextRefusal::TooLong;
    form.ShowMessage(std::wstring(what) + (tooLong ? console_texts::tooLong : console_texts::unrepresentable) +
                     console_texts::notSent);
    return std::nullopt;
}
