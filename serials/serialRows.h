// A list's rows as both kinds of list report them: for listing a whole list and for counting it.
#pragma once

#include <cstddef>
#include <string>

#include "serials/flagRule.h"

namespace serials {

struct SerialRow {
    std::string serial;  // as text: text cells as stored, numbers as their exact value ("1001")
    std::string flag;    // the flag as text ("" when empty)
    FlagState state = FlagState::Empty;
};

struct SheetStats {
    std::size_t rows = 0, free = 0, burned = 0, empty = 0;
    std::size_t notSerials = 0;  // rows left out: their serial cell holds a text that is no serial
};

}  // namespace serials
