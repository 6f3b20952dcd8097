/*
 * Builds the failure causes that carry a detail, such as an entry's name, a limit or a method
 * number; damage to an entry is worded through corrupt, the rest stand on their own.
 */
#include "workbook/xlsx/xlsxTexts.h"

namespace xlsx {

namespace texts {

std::string entryDamaged(std::string_view entry, std::string_view what) {
    return corrupt("zip 条目“" + std::string(entry) + "”" + std::string(what));
}

std::string crcMismatch(std::string_view entry) { return entryDamaged(entry, "的校验和（CRC-32）不符"); }

// The limit is printed as given, so it must be in MiB, not bytes.
std::string tooLarge(std::string_view entry, std::uint64_t limitMiB) {
    return "的 zip 条目“" + std::string(entry) + "”解压后超过 " + std::to_string(limitMiB) +
           " MB，不像正常的工作簿，未予读取";
}

std::string unsupportedMethod(std::string_view entry, unsigned method) {
    return "的 zip 条目“" + std::string(entry) + "”使用了不支持的压缩方法 " + std::to_string(method);
}

std::string zip64Unsupported(std::string_view what) { return "使用了本程序不支持的 ZIP64 格式：" + std::string(what); }

}  // namespace texts
}  // namespace xlsx
