#include "serials/serialTexts.h"

namespace serials::texts {

std::string markFailed(std::string_view serial, std::string_view inner) {
    return "序列号“" + std::string(serial) + "”未能标记为已烧录：" + std::string(inner);
}

std::string undoFailed(std::string_view serial, std::string_view inner) {
    return "序列号“" + std::string(serial) +
           "”已标记为已烧录，但话机拒绝了写入，标记未能撤销：它不在任何话机中，如需再用，请手动把它的标志改回原值：" +
           std::string(inner);
}

std::string markUncertain(std::string_view serial, std::string_view inner) {
    return "无法确认序列号“" + std::string(serial) +
           "”是否已标记为已烧录，没有写入话机；再次点击“设置序列号”时，若它已标记，将不会再写入：" + std::string(inner);
}

std::string undoUncertain(std::string_view serial, std::string_view inner) {
    return "话机拒绝了序列号“" + std::string(serial) +
           "”，但无法确认它的标记是否已撤销：它可能已被其他工位分配并写入话机，请勿手动改回它的标志：" +
           std::string(inner);
}

}  // namespace serials::texts

namespace serials::journal_texts {

std::string unwritable(std::string_view file, std::string_view cause) {
    return "记录文件“" + std::string(file) + "”无法写入：" + std::string(cause);
}

std::string folderWontOpen(std::string_view folder) { return "记录文件夹“" + std::string(folder) + "”无法打开"; }

}  // namespace serials::journal_texts
