// A text for the library from a field, or the operator told why it cannot be sent.
#pragma once

#include <optional>
#include <string_view>

#include "device/libraryText.h"
#include "view/formView.h"

// The text in a library buffer, or nullopt after telling the operator why `what` cannot be
// sent (too long, or not representable in the ANSI code page).
std::optional<LibraryText> LibraryTextOrRefuse(FormView& form, std::wstring_view text, std::wstring_view what);
