// The texts of the write protocol's failures that both kinds of list share, in the window's
// language. Each ends without a final punctuation mark: the window's error report appends one.
#pragma once

#include <string>
#include <string_view>

namespace serials::texts {

inline constexpr const char* notASerial = "输入的内容不是有效的序列号：序列号不能为空，不能含有空字符或无法转换的字符";

// The mark failure: names the serial, then the inner failure (which names the list and the cause).
std::string markFailed(std::string_view serial, std::string_view inner);
// A mark that could not be taken back after the phone refused the serial: it stays burned, in no
// phone, and may be freed by hand. Names the serial, then the inner failure.
std::string undoFailed(std::string_view serial, std::string_view inner);
// A mark whose outcome is not known (its commit's reply lost): nothing was sent, the serial may
// be burned or free. Names the serial, then the inner failure.
std::string markUncertain(std::string_view serial, std::string_view inner);
// A refused write whose mark may or may not have been taken back, or was changed by someone
// else since: the serial may be in another station's phone by now, so it must not be freed by
// hand. Names the serial, then the inner failure.
std::string undoUncertain(std::string_view serial, std::string_view inner);

}  // namespace serials::texts
