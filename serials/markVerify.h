// The check a marked workbook passes before it may replace the old one: read back by the same
// reader, it holds the same rows with the same serials, the marked rows burned and every other
// flag as it was, and every sheet that began where the sheet list said still does so.
#pragma once

#include <string_view>
#include <vector>

#include "serials/serialTable.h"

namespace serials {

// Per sheet of the list: whether a BOF record starts where the list says the sheet does, on the
// way through the stream's records from its start.
std::vector<bool> sheetsInPlace(std::string_view stream, const std::vector<SheetEntry>& sheets);

// `marked`: the places of the marked rows among the list's rows, in order; `wasInPlace`: the old
// stream's sheetsInPlace; `sharedFormulas`: whether sheet1's shared formulas are to be checked.
// Throws MarkVerifyFailed.
void verifyMarked(std::string_view newFile, const SerialTable& before, const std::vector<std::size_t>& marked,
                  const std::vector<bool>& wasInPlace, bool sharedFormulas);

}  // namespace serials
