/*
 * Joins fixed Chinese wording with a detail, a column name, an error code or a file name;
 * failDamaged throws the corrupt text as a BadWorkbook, which does not name the file yet.
 */
#include "workbook/workbookTexts.h"

namespace serials {

void failDamaged(std::string_view detail) { throw BadWorkbook(texts::corrupt(detail)); }

namespace texts {

std::string corrupt(std::string_view detail) { return "已损坏：" + std::string(detail); }

std::string noColumn(std::string_view column) {
    return "的工作表 sheet1 的标题行中没有“" + std::string(column) + "”列";
}

std::string systemError(std::string_view what, long code) {
    return std::string(what) + "时出现系统错误 " + std::to_string(code);
}

std::string aboutWorkbook(std::string_view file, std::string_view cause) {
    return "工作簿“" + std::string(file) + "”" + std::string(cause);
}

}  // namespace texts
}  // namespace serials
