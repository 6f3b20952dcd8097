// The console's own texts: what its message boxes, labels, status bar, toggle buttons and file
// dialog say, exactly as the operator reads them. Each text stands once: the captions the toggle buttons
// change between stand here, and the layout table (app/layout.cpp) and the switches' table
// (commands/switches.cpp) refer to them; every other caption stands only in the layout table.
// The serial lists' failures are in serials/serialTexts.h, workbook/workbookTexts.h and
// database/databaseTexts.h.
#pragma once

namespace console_texts {

// The bind button and the status bar
inline constexpr const wchar_t* bind = L"窗口绑定";
inline constexpr const wchar_t* unbind = L"解除绑定";
inline constexpr const wchar_t* connected = L"已连接";
inline constexpr const wchar_t* disconnected = L"已断开";

// The hook button, as the phone reports its state
inline constexpr const wchar_t* liftHandset = L"摘机";
inline constexpr const wchar_t* hangUp = L"挂机";
inline constexpr const wchar_t* phoneOnHook = L"当前话机状态：挂机";
inline constexpr const wchar_t* phoneOffHook = L"当前话机状态：摘机";

// Recording
inline constexpr const wchar_t* startRecording = L"开始录音";
inline constexpr const wchar_t* stopRecording = L"停止录音";

// The switches. A toggle's caption names what its next click does, so a switch that is off
// shows the "on" caption.
inline constexpr const wchar_t* pcChannelOn = L"PC开";
inline constexpr const wchar_t* pcChannelOff = L"PC关";
inline constexpr const wchar_t* recordingChannelOn = L"录音I/O开";
inline constexpr const wchar_t* recordingChannelOff = L"录音I/O关";
inline constexpr const wchar_t* messageChannelOn = L"留言I/O开";
inline constexpr const wchar_t* messageChannelOff = L"留言I/O关";
inline constexpr const wchar_t* ringerOn = L"振铃开";
inline constexpr const wchar_t* ringerOff = L"振铃关";
inline constexpr const wchar_t* dialToneOn = L"拨号音开";
inline constexpr const wchar_t* dialToneOff = L"拨号音关";
inline constexpr const wchar_t* autoAnswerOn = L"自动接听开";
inline constexpr const wchar_t* autoAnswerOff = L"自动接听关";
inline constexpr const wchar_t* holdOn = L"开启保留";
inline constexpr const wchar_t* holdOff = L"关闭保留";
inline constexpr const wchar_t* muteOn = L"开启闭音";
inline constexpr const wchar_t* muteOff = L"关闭闭音";

// Operations looked up by name
inline constexpr const wchar_t* libraryNotFound = L"usbdll.dll没有找到";
inline constexpr const wchar_t* functionNotFound = L"函数没有找到";  // after the function's name

// Texts for the library that cannot be sent: what + cause + notSent
inline constexpr const wchar_t* outsideLineCode = L"出局码";
inline constexpr const wchar_t* dialPrefix = L"拨号前缀";
inline constexpr const wchar_t* dialNumber = L"拨号号码";
inline constexpr const wchar_t* serial = L"序列号";
inline constexpr const wchar_t* tooLong = L"超过254个字节";
inline constexpr const wchar_t* unrepresentable = L"含有当前系统代码页无法表示的字符";
inline constexpr const wchar_t* notSent = L"，未发送到话机。";

// Serial numbers
inline constexpr const wchar_t* phoneSerial = L"当前话机序列号：";  // before the serial
inline constexpr const wchar_t* phoneSerialFailed = L"返回序列号失败!-1";
inline constexpr const wchar_t* enterSerial = L"请输入有效的序列号!";
inline constexpr const wchar_t* notASerial = L"序列号含有无法作为序列号的字符，未发送到话机。";
inline constexpr const wchar_t* serialBurned = L"该序列号已烧录，系统自动为你获取一个新的序列号。";
inline constexpr const wchar_t* noFreeSerial = L"没有有效的序列号。";
inline constexpr const wchar_t* setSucceeded = L"设置成功。";
inline constexpr const wchar_t* setFailed = L"设置失败!";
// A serial the phone took but did not read back as sent: 序列号“X”已写入话机，但… Where the list
// marked it, the message says it will not be offered again.
inline constexpr const wchar_t* writtenSerial = L"序列号“";  // before the serial
inline constexpr const wchar_t* readBackAs = L"”已写入话机，但从话机读回的是“";  // then what was read
inline constexpr const wchar_t* readBackAsEnd = L"”。";
inline constexpr const wchar_t* notReadBack = L"”已写入话机，但未能从话机读回核对。";
inline constexpr const wchar_t* staysBurned = L"该序列号已标记为已烧录，不会再分配；";
inline constexpr const wchar_t* checkPhone = L"请检查这台话机。";
inline constexpr const wchar_t* checkPhoneWithRead = L"请用“获取序列号”检查这台话机。";

// The status bar's serial panels
inline constexpr const wchar_t* serialsLeft = L"剩余序列号：";  // before the count
inline constexpr const wchar_t* runningOut = L"，即将用完";     // after a count of kRunningOut or less
inline constexpr int kRunningOut = 10;
inline constexpr const wchar_t* serialsWritten = L"本次已写入：";  // before the count

// The system menu
inline constexpr const wchar_t* openJournalFolder = L"打开记录文件夹";

// The event log's window, opened from the system menu and with Ctrl+L
inline constexpr const wchar_t* eventLogTitle = L"事件记录";
inline constexpr const wchar_t* eventLogMenuItem = L"事件记录…\tCtrl+L";
inline constexpr const wchar_t* eventLogClear = L"清除";
inline constexpr const wchar_t* eventLogCopy = L"复制";
inline constexpr const wchar_t* eventLogSave = L"保存…";
inline constexpr const wchar_t* eventLogSaveFailed = L"事件记录未能保存：";  // before the file's name
// The workbook file dialog's file types
inline constexpr const wchar_t* excelWorkbooks = L"Excel 工作簿 (*.xls;*.xlsx;*.xlsm)";
inline constexpr const wchar_t* odbcDataSources = L"ODBC 数据源文件 (*.dsn)";
inline constexpr const wchar_t* allSupportedFiles = L"所有支持的文件";
inline constexpr const wchar_t* allFiles = L"所有文件 (*.*)";

// The general error report, for a failure without a text of its own
inline constexpr const wchar_t* unknownError = L"未知错误";

}  // namespace console_texts
