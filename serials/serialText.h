// Which texts can travel as serials: through the window's field, the phone and back to the list.
#pragma once

#include <string_view>

namespace serials {

// Whether `text` (UTF-8) can travel as a serial: not empty, valid UTF-8 with no unpaired
// surrogate, and no NUL.
bool isSerialText(std::string_view text);

}  // namespace serials
