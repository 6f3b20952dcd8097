// libFuzzer target: any bytes as sheet1's part of a sound package. Reading must end in answers (each
// row's serial judged present) or a WorkbookError naming the cause; marking the first row not burned
// must end in no change, a BadXlsx, or a new file that reads back marked (the plan's own check:
// MarkMismatch escapes, a fault).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/xlsx/tinyZip.h"
#include "workbook/serialBook.h"
#include "workbook/xlsx/xlsxMarkPlan.h"
#include "workbook/xlsx/xlsxTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string sheet(reinterpret_cast<const char*>(data), size);
    const std::string file = tinyzip::zip(tinyzip::xlsxPackage(sheet, {"序列号", "标志", "1", "0", "A"}));
    try {
        const auto list = serials::SerialSheet::parse(file, "fuzz.xlsx");
        list.stats();
        list.firstFree();
        for (const serials::SerialRow& row : list.rows()) {
            if (row.state == serials::FlagState::Burned) continue;
            if (list.statusOf(row.serial) == serials::SerialStatus::Absent) std::abort();
            try {
                const xlsx::MarkPlan plan(file, row.serial);
                if (plan.file()) plan.verify(plan.file()->str());
            } catch (const xlsx::BadXlsx&) {}
            break;
        }
    } catch (const xlsx::BadXlsx&) {
    } catch (const serials::WorkbookError&) {}
    return 0;
}
