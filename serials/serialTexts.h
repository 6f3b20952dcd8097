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

// The station journal: its header row and the word its 结果 column gives each outcome.
namespace serials::journal_texts {

inline constexpr const char* header[] = {"时间", "工位", "列表", "序列号", "结果", "写入前话机序列号", "读回序列号", "说明"};

inline constexpr const char* written = "成功";                 // marked, in the phone, read back equal
inline constexpr const char* readBackDiffers = "读回不符";      // in the phone, read back as something else
inline constexpr const char* readBackFailed = "未能读回";       // in the phone, the phone answered no read
inline constexpr const char* phoneRefused = "话机拒绝";         // not in the phone; the mark taken back
inline constexpr const char* refusedMarked = "话机拒绝且标记未撤销";     // not in the phone, still marked
inline constexpr const char* refusedUncertain = "话机拒绝且标记未确认";  // not in the phone; the mark's fate unknown
inline constexpr const char* burned = "已烧录";                // burned already: nothing sent
inline constexpr const char* markFailed = "标记失败";          // not marked: nothing sent
inline constexpr const char* markUncertain = "标记未确认";     // maybe marked: nothing sent
inline constexpr const char* listUnusable = "列表不可用";      // the list cannot be used: nothing sent
inline constexpr const char* listBusy = "列表正忙";            // the list held elsewhere for now: nothing sent
inline constexpr const char* inUse = "正被使用";               // another console writing from it: nothing sent
inline constexpr const char* notListed = "不在列表中";         // written and read back equal, nothing marked
inline constexpr const char* noList = "无列表";                // no list at all: written unchecked, read back equal

}  // namespace serials::journal_texts

namespace serials::journal_texts {

inline constexpr const char* noFolder = "系统没有给出本地应用数据文件夹";
// What the journal's file layer was doing when the system failed it.
inline constexpr const char* makingFolder = "创建记录文件夹";
inline constexpr const char* openingFile = "打开记录文件";
inline constexpr const char* lockingFile = "锁定记录文件";
inline constexpr const char* readingFile = "读取记录文件";
inline constexpr const char* writingFile = "写入记录文件";
// 记录文件“file”无法写入：cause
std::string unwritable(std::string_view file, std::string_view cause);
// 记录文件夹“folder”无法打开
std::string folderWontOpen(std::string_view folder);

}  // namespace serials::journal_texts
