#include "database/databaseTexts.h"

namespace serials::texts {

// No space or colon goes between the two: a.dsn with dataSourceMissing reads 数据源文件“a.dsn”不存在.
std::string aboutDataSource(std::string_view file, std::string_view cause) {
    return "数据源文件“" + std::string(file) + "”" + std::string(cause);
}

// `value` is shown to the operator as given, so this is for the timeout keys and not for a key
// that may hold a password.
std::string badBound(std::string_view key, std::string_view value) {
    return "中的 " + std::string(key) + "=" + std::string(value) + " 不是有效的秒数";
}

std::string connectionTooLong(std::size_t limit) {
    return "生成的连接字符串超过 " + std::to_string(limit) + " 个字符，请缩短其中的值";
}

// The text says the change was taken back, so it is true only when the transaction is rolled back
// as well.
std::string rowsMarked(std::size_t locked, std::size_t changed) {
    return "所指的数据库表中该序列号有 " + std::to_string(locked) + " 行，标记却改动了 " + std::to_string(changed) +
           " 行，已撤回";
}

std::string driverMissing(std::string_view driver) { return "所指的 ODBC 驱动程序“" + std::string(driver) + "”未安装"; }

std::string driverManagerMissing(std::string_view library) {
    return "未安装 ODBC 驱动程序管理器（" + std::string(library) + "，unixODBC）";
}

std::string cannotConnect(std::string_view cause) { return "所指的数据库无法连接：" + std::string(cause); }

std::string loginRefused(std::string_view cause) {
    return "所指的数据库拒绝登录，用户名或密码不对：" + std::string(cause);
}

std::string unsupportedServer(std::string_view server) {
    return "所指的数据库是 " + std::string(server) + "，不受支持（支持 PostgreSQL）";
}

std::string noTable(std::string_view table) { return "所指的数据库中没有表“" + std::string(table) + "”"; }

std::string noTableColumn(std::string_view table, std::string_view column) {
    return "所指的数据库表“" + std::string(table) + "”中没有“" + std::string(column) + "”列";
}

std::string serialHeld(std::string_view serial) {
    return "中的序列号“" + std::string(serial) + "”正被另一个控制台使用，请等它完成后再试";
}

std::string databaseFailed(std::string_view cause) { return "所指的数据库出错：" + std::string(cause); }

// `serials` arrives as one joined text that may be shortened, so `count` has to carry the full
// number.
std::string alreadyInTable(std::string_view table, std::string_view serials, std::size_t count) {
    return "所指的数据库表“" + std::string(table) + "”中已有工作簿中的 " + std::to_string(count) + " 个序列号（" +
           std::string(serials) + "），未导入任何行";
}

std::string commitUnknown(std::string_view cause) {
    return "的数据库连接在提交时中断，无法从数据库得知提交是否生效：" + std::string(cause);
}

std::string importUnknown(std::string_view cause) {
    return commitUnknown(cause) +
           "；这些行可能已经导入，也可能没有：请先用 serialbook stats 查看该表，再决定是否重新导入";
}

}  // namespace serials::texts
