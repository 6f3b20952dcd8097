// The texts of every failure of the database list, in the window's language. Each names the data
// source file, never what it holds (the connection string carries the password), and ends without
// a final punctuation mark: the window's error report appends one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace serials::texts {

inline constexpr const char* dataSourceMissing = "不存在";
inline constexpr const char* dataSourceNoAccess = "无法打开：没有访问权限";
inline constexpr const char* noOdbcSection = "中没有 [ODBC] 节，不是 ODBC 文件数据源";
inline constexpr const char* noDriver = "中没有 DRIVER= 项，不知道用哪个 ODBC 驱动程序";
inline constexpr const char* driverNotAName = "中的 DRIVER= 项不是 ODBC 驱动程序的名称（不能含有 ;、= 或花括号）";
inline constexpr const char* flagNotNumber = "所指的数据库表中“标志”列的类型不能存放数字 1（须为整数或数值类型）";
// 中的 key=value 不是有效的秒数
std::string badBound(std::string_view key, std::string_view value);
// 生成的连接字符串超过 limit 个字符
std::string connectionTooLong(std::size_t limit);
// The list is busy: a lock held elsewhere (maintenance on the table, say) or a statement past its bound.
inline constexpr const char* listBusy =
    "所指的数据库表正忙（可能正在维护，或被其他会话锁定），没有写入任何内容，请稍后再试";
inline constexpr const char* rowsCannotBeToldApart =
    "所指的数据库表没有主键或 id 列，而该序列号的各行在标记前的值不同，无法逐行恢复";
// The serial's rows no longer hold this station's mark: another station, or someone by hand,
// changed them since.
inline constexpr const char* markNoLongerHeld =
    "所指的数据库表中该序列号的行在标记之后已被改动（可能已被其他工位使用），未作恢复";
// The connection that locked the serial's rows was lost before the mark: the rows are no longer held.
inline constexpr const char* claimLost = "的数据库连接在标记之前已断开，该序列号已不再被锁定，没有写入任何内容";
// A server that cannot tell one change of a row from another: an undo cannot be sure to take
// back only its own mark.
inline constexpr const char* noRowVersion = "所指的数据库无法区分各次改动，不能确保只撤销本工位的标记";
// The driver found its connection gone by the time it answered a COMMIT.
inline constexpr const char* connectionLost = "与数据库的连接已断开";
// The reply to a COMMIT did not come, and the server could not be asked what became of it.
std::string commitUnknown(std::string_view cause);
// An import whose COMMIT's reply was lost, its outcome unknown.
std::string importUnknown(std::string_view cause);
// The mark changed another number of rows than the claim locked.
std::string rowsMarked(std::size_t locked, std::size_t changed);
// 数据源文件“file”cause
std::string aboutDataSource(std::string_view file, std::string_view cause);
// 所指的 ODBC 驱动程序“driver”未安装
std::string driverMissing(std::string_view driver);
// No ODBC driver manager to load (unixODBC's `library`): none is installed.
std::string driverManagerMissing(std::string_view library);
std::string cannotConnect(std::string_view cause);
std::string loginRefused(std::string_view cause);
std::string unsupportedServer(std::string_view server);
std::string noTable(std::string_view table);
std::string noTableColumn(std::string_view table, std::string_view column);
std::string serialHeld(std::string_view serial);
std::string databaseFailed(std::string_view cause);
// The import refused: serials of the workbook already in the table (the first few of them).
std::string alreadyInTable(std::string_view table, std::string_view serials, std::size_t count);

}  // namespace serials::texts
