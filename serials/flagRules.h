// What a flag cell says: burned, free or empty.
#pragma once

#include "serials/cellValue.h"
#include "serials/serialBook.h"

namespace serials {

// The number 1 or the text "1" is burned; an empty cell (no record, a blank, an empty text, an
// error value) is neither; anything else, TRUE and FALSE too, is free.
FlagState flagState(const CellValue& flag);
// The same rule for a number flag, for readers that have only the number.
inline FlagState numberFlag(double n) { return n == 1 ? FlagState::Burned : FlagState::Free; }

}  // namespace serials
