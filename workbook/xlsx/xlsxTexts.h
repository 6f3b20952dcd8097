// The texts of every .xlsx failure, in the window's language, and the faults that carry them. Each
// text is a cause worded to follow "工作簿“name”", without a final punctuation mark: whoever
// reports it adds the workbook's name, and the window's error report the full stop.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "workbook/workbookTexts.h"

namespace xlsx {

// A fault found in the workbook's bytes: the .xls engine's own (what() is the cause).
using BadXlsx = serials::BadWorkbook;

// A marked workbook that would not read back as it should: a fault of this program, never written.
class MarkMismatch : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

using serials::failDamaged;  // the workbook "已损坏" for the reason given

namespace texts {

// The same words as the .xls engine's.
using serials::texts::corrupt;
using serials::texts::noColumn;
using serials::texts::noHeader;
using serials::texts::noSheet1;

inline constexpr const char* notZip = "不是有效的 Excel 工作簿（.xlsx）文件：找不到 zip 压缩包的目录";
// An OLE file holding an EncryptedPackage stream: a password-protected .xlsx; the container's
// reader tells it apart.
inline constexpr const char* encrypted = "是加密的 Excel 工作簿（设有打开密码），无法读取";
inline constexpr const char* xlsb = "是 Excel 二进制工作簿（.xlsb），请用 Excel 另存为 Excel 工作簿（.xlsx）";
inline constexpr const char* notSpreadsheet = "不含 Excel 工作簿数据，可能是其他 Office 文档";
inline constexpr const char* spanned = "是分卷压缩的 zip 文件，无法读取";
inline constexpr const char* utf16 = "的 XML 部件使用 UTF-16 编码，本程序只读 UTF-8 编码的工作簿";
inline constexpr const char* formulaFlag = "中该序列号的标志单元格是公式，无法单独改写，请先把它改成数值";
// What is wrong with one entry of the zip: 已损坏：zip 条目“name”what
std::string entryDamaged(std::string_view entry, std::string_view what);
std::string crcMismatch(std::string_view entry);
std::string tooLarge(std::string_view entry, std::uint64_t limitMiB);
std::string unsupportedMethod(std::string_view entry, unsigned method);
std::string zip64Unsupported(std::string_view what);

}  // namespace texts
}  // namespace xlsx
