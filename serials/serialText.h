// What can travel as a serial: a text the phone, the list and the tool all read the same way.
#pragma once

#include <string_view>

namespace serials {

// Whether `text` (UTF-8) can be a serial: not empty, valid UTF-8 (no unpaired surrogate, no
// overlong form) and no NUL. A row whose serial is not one is no serial of the list.
bool isSerialText(std::string_view text);

}  // namespace serials
