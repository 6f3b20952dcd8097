// The one rule that says what a flag means, whichever list holds it: the value 1 is burned (the
// number 1, or the text "1" where a cell holds text); an empty flag is neither burned nor free;
// anything else is free. A workbook judges its cells by it, a database its column by value.
#pragma once

#include <cstdint>
#include <string_view>

namespace serials {

enum class FlagState : std::uint8_t { Empty, Burned, Free };

// The value a flag holds once its serial is burned.
inline constexpr int kBurnedFlag = 1;

inline FlagState numberFlag(double n) { return n == kBurnedFlag ? FlagState::Burned : FlagState::Free; }
// A text flag: only "1" itself is burned ("01", "1.0" and " 1" are texts, and free).
inline FlagState textFlag(std::string_view text) {
    return text.empty() ? FlagState::Empty : text == "1" ? FlagState::Burned : FlagState::Free;
}

}  // namespace serials
