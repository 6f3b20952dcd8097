// The check a marked workbook passes before it may replace the old one: read back by the same
// reader, it holds the same rows with the same serials, the marked rows burned and every other
// flag as it was, and every sheet that began where the sheet list said still does so.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "workbook/file/pieces.h"
#include "workbook/xls/serialTable.h"

namespace serials {

// The marked file would not read back as it should: a fault of this program, never written.
class MarkVerifyFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Per sheet of the list: whether a BOF record starts where the list says the sheet does, on the
// way through the stream's records from its start.
std::vector<bool> sheetsInPlace(std::string_view stream, const std::vector<SheetEntry>& sheets);
// The same for the one sheet whose BOF is at `position`. `known`: a record of that sheet's own
// level that its walk from the BOF reached (a cell record): the way there is not walked again.
bool sheetInPlace(std::string_view stream, std::size_t position, std::optional<std::size_t> known);

// `marked`: the places of the marked rows among the list's rows, in order; `wasInPlace`: the old
// stream's sheetsInPlace; `sharedFormulas`: whether sheet1's shared formulas are to be checked.
// Throws MarkVerifyFailed.
void verifyMarked(std::string_view newFile, const SerialTable& before, const std::vector<std::size_t>& marked,
                  const std::vector<bool>& wasInPlace, bool sharedFormulas);

// The check of a mark that rewrote records where they stand: the new stream `now` differs from
// the old one only in the stretches `changed` (of the stream, sorted), each within the record of
// a marked row's flag. Those records are read again: laid over the same bytes, they hold the same
// cells with the same values, the marked flags burned; every other byte is the old one. False when
// the changes are not of that kind (the full check tells then). Throws MarkVerifyFailed.
bool verifyRewrittenRecords(std::string_view now, const SerialTable& before, const std::vector<RowCells>& marked,
                            const std::vector<Pieces::Span>& changed);

}  // namespace serials
