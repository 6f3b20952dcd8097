#include "serialText.h"

namespace serials {

bool isSerialText(std::string_view text) { return !text.empty(); }

}  // namespace serials
