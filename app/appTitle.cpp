/*
 * Plain string work with no Windows calls, so both functions run without a window.
 */
#include "app/appTitle.h"

#include <cwctype>

std::wstring applicationTitle(std::wstring_view fileName) {
    const auto slash = fileName.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos) fileName.remove_prefix(slash + 1);
    // A name without a full stop is kept whole; one starting with a full stop gives an empty
    // title.
    std::wstring title(fileName.substr(0, fileName.find(L'.')));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(title[i])));
    return title;
}

std::wstring withFullStop(std::wstring text) {
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}
