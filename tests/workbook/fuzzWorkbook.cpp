// libFuzzer target: any bytes as a workbook. Reading must end in a reading (each row's serial judged
// present) or a WorkbookError;
// marking must end in no change, a BadWorkbook, or a new file that reads back marked (the
// marker's own check); anything else, or a sanitizer report, is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "workbook/xls/markPlan.h"
#include "workbook/serialBook.h"
#include "workbook/workbookTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const serials::SerialSheet sheet = serials::SerialSheet::parse(bytes, "fuzz.xls");
        sheet.stats();
        for (const serials::SerialRow& row : sheet.rows()) {
            if (sheet.statusOf(row.serial) == serials::SerialStatus::Absent) std::abort();
            if (row.state == serials::FlagState::Burned) continue;
            try {
                const serials::MarkPlan plan(bytes, row.serial);
                if (plan.file()) plan.verify(plan.file()->str());  // MarkVerifyFailed escapes: a fault
            } catch (const serials::BadWorkbook&) {}
            break;
        }
    } catch (const serials::WorkbookError&) {}
    return 0;
}
