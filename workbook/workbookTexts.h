// The texts of every workbook failure, in the window's language. Each names the file and the
// cause and ends without a final punctuation mark: the window's error report appends one.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "serials/serialList.h"

namespace serials {

// Every failure of the workbook: a clear text in Chinese that names the file and the cause.
class WorkbookError : public SerialListError {
public:
    using SerialListError::SerialListError;
};

// Thrown (a WorkbookError) when the workbook file does not exist at all; the window treats
// "no workbook" differently from a workbook that is there but unusable.
class WorkbookMissing : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

// A fault found in the workbook's bytes deep in the reader. what() is the cause, worded to
// follow "工作簿“name”"; the entry points add the name and turn it into a WorkbookError.
class BadWorkbook : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws BadWorkbook: the workbook "已损坏" for the reason given.
[[noreturn]] void failDamaged(std::string_view detail);

namespace texts {

inline constexpr const char* missing = "不存在";
inline constexpr const char* emptyFile = "是空文件，不是 Excel 工作簿";
inline constexpr const char* notWorkbook = "不是 Excel 工作簿（.xls、.xlsx）文件";
inline constexpr const char* olderFormat =
    "是旧版 Excel（5.0/95 或更早）的工作簿，请用 Excel 另存为 Excel 97-2003 工作簿";
inline constexpr const char* noWorkbookStream = "不含 Excel 工作簿数据，可能是其他 Office 文档";
inline constexpr const char* encrypted = "已加密（设有打开密码），无法读取";
inline constexpr const char* noSheet1 = "中没有名为 sheet1 的工作表";
inline constexpr const char* noHeader = "的工作表 sheet1 是空的，没有标题行";
inline constexpr const char* openElsewhere = "正被其他程序（例如 Excel）打开，请先关闭它再试";
inline constexpr const char* readOnly = "是只读的，无法写入";
inline constexpr const char* noAccess = "无法打开：没有访问权限";
inline constexpr const char* lockHeld = "正被另一个控制台使用，请等它完成后再试";
inline constexpr const char* formulaGroupFlag =
    "中该序列号的标志单元格带有共享公式、数组公式或模拟运算表，无法单独改写";
inline constexpr const char* verifyFailed = "修改后的内容未通过校验，原文件未作改动";
inline constexpr const char* keepsChanging = "在标记时不断被其他程序改写，请关闭其他程序后再试";
inline constexpr const char* burnedMeanwhile = "在检查之后被其他程序改写，该序列号已被标记为已烧录";
inline constexpr const char* changedSinceMark = "在标记之后已被其他程序改写，不能恢复为标记之前的内容";

// 已损坏：detail
std::string corrupt(std::string_view detail);
// 的工作表 sheet1 的标题行中没有“column”列
std::string noColumn(std::string_view column);
// what failed, with the system's error code: "无法保存：写入临时文件时出现系统错误 5"
std::string systemError(std::string_view what, long code);
// 工作簿“file”cause
std::string aboutWorkbook(std::string_view file, std::string_view cause);

}  // namespace texts
}  // namespace serials
