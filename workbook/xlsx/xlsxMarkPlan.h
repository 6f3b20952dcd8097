// Marking a serial burned in a .xlsx, bytes in and bytes out, as the .xls engine's MarkPlan
// (workbook/xls/markPlan.h) does: every row holding the serial gets the flag 1 and nothing else
// changes. Only the flag cells' XML in the sheet part is rewritten; that part is deflated anew,
// every other entry of the zip is referred to as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/flagMarkPlan.h"
#include "workbook/file/pieces.h"
#include "serials/serialList.h"
#include "serials/serialRows.h"
#include "serials/serialText.h"
#include "workbook/workbookTexts.h"
#include "workbook/xlsx/listWalk.h"

namespace xlsx {

class MarkPlan final : public serials::FlagMarkPlan {
public:
    // `fileBytes` must outlive the plan. Throws BadXlsx (the cause), also for a flag to change
    // that is a formula.
    MarkPlan(std::string_view fileBytes, std::string_view serial);
    MarkPlan(const MarkPlan&) = delete;
    MarkPlan& operator=(const MarkPlan&) = delete;

    std::size_t rows() const override { return marked_.size(); }  // rows holding the serial
    serials::SerialStatus status() const override;                // the serial judged over them
    const std::optional<std::string>& firstFlag() const override { return firstFlag_; }
    // The new file, as pieces that refer to the old one; none when nothing has to change.
    const std::optional<serials::Pieces>& file() const override { return file_; }
    // Whether `newFile` reads back as it should: every entry but the sheet part the same bytes,
    // the same rows with the same serials, the marked ones burned and every other flag as it
    // was. Throws MarkMismatch. (The file read back must be the planned one byte for byte; the
    // plan checked, as it made the sheet part, that its deflated blocks inflate to what was fed
    // and that each edit replaced a marked row's flag cell by a burned one; rows where a cell was
    // inserted are read back whole.)
    void verify(std::string_view newFile) const override;

private:
    void checkEdit(const SheetRow& row, std::string_view text, std::string_view replaced);
    void readBack(const XlsxBook& after) const;
    void explainMismatch(const XlsxBook& after) const;

    XlsxBook book_;
    std::vector<std::size_t> marked_;  // the places of the serial's rows among the list's rows
    std::optional<std::string> firstFlag_;
    bool burned_ = false;
    std::optional<serials::Pieces> file_;
    std::uint64_t expected_ = 0;  // the digest of the rows as the marked file must read
    std::size_t listRows_ = 0;
    std::uint32_t flagCol_ = 0;
    bool readBack_ = false;  // an edit inserted a cell: verify() reads the new file's rows
};

}  // namespace xlsx
