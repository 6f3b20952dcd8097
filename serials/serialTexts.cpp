/*
 * Builds two failure messages around a serial; the inner text comes last and unchanged, so its
 * ending is the message's ending.
 */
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

}  // namespace serials::texts
