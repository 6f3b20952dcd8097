// The edits that set flags to 1, each in the kind of record its cell held and with its format:
// a number stays a number, a text a text, a cell with no record gets one; a flag that is the
// first cell of a shared formula hands that role on to the formula's next cell.
#pragma once

#include <memory>

#include "workbook/xls/serialTable.h"
#include "workbook/xls/streamEdit.h"

namespace serials {

class FlagEdits {
public:
    // `textColumn`: the column's flags are mostly texts, which an empty flag then takes after.
    FlagEdits(const SerialTable& table, bool textColumn);
    ~FlagEdits();

    // Throws BadWorkbook for a flag that cannot change alone (an array formula, a data table).
    void mark(const RowCells& r);
    // The edits, once every row is marked.
    const StreamEdit& finish();
    // Whether a shared formula got another first cell.
    bool movedSharedFormulas() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace serials
