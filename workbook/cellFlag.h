// The flag rule (serials/flagRule.h) on a cell: the number 1 or the text "1" is burned; an empty
// cell (no record, a blank, an empty text, an error value) is neither; anything else, TRUE and
// FALSE too, is free.
#pragma once

#include "serials/flagRule.h"
#include "workbook/cellValue.h"

namespace serials {

inline FlagState flagState(const CellValue& flag) {
    if (isEmpty(flag)) return FlagState::Empty;
    if (flag.kind == ValueKind::Number) return numberFlag(flag.number);
    return flag.kind == ValueKind::Text ? textFlag(flag.text) : FlagState::Free;
}

}  // namespace serials
