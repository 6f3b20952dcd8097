// The mark's plan: marking a serial burned, bytes in and bytes out: the flag of every row holding the serial
// becomes 1 and everything else in the file stays as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/flagMarkPlan.h"
#include "workbook/xls/markVerify.h"
#include "workbook/file/pieces.h"
#include "workbook/xls/serialTable.h"
#include "workbook/xls/workbookFile.h"

namespace serials {

// The mark of one serial in one workbook, worked out in memory.
class MarkPlan final : public FlagMarkPlan {
public:
    // `fileBytes` must outlive the plan. Throws BadWorkbook.
    MarkPlan(std::string_view fileBytes, std::string_view serial);
    MarkPlan(const MarkPlan&) = delete;
    MarkPlan& operator=(const MarkPlan&) = delete;
    ~MarkPlan() override;

    std::size_t rows() const override;                             // rows holding the serial
    SerialStatus status() const override;                          // the serial judged over them
    const std::optional<std::string>& firstFlag() const override;  // the first one's flag text
    // The new file, as pieces that refer to the old one; none when nothing has to change.
    const std::optional<Pieces>& file() const override { return file_; }
    // Whether `newFile` (the new file as written) reads back as it should: the same rows with the
    // same serials, the marked ones burned and every other flag as it was, every sheet that began
    // where the sheet list said still doing so, and shared formulas whose first cell moved sound.
    // Throws MarkVerifyFailed.
    void verify(std::string_view newFile) const override;

private:
    struct Rows;
    std::string_view fileBytes_;
    WorkbookFile wb_;
    std::unique_ptr<Rows> rows_;
    SerialTable table_;
    bool movedSharedFormulas_ = false;
    std::optional<Pieces> file_;
};

}  // namespace serials
