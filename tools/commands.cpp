#include "tools/commands.h"

#include <utility>

#include "database/dsnFile.h"
#include "database/odbcList.h"
#include "serials/serialText.h"
#include "serials/serialTexts.h"
#include "workbook/serialBook.h"

namespace {

constexpr const char* kUsage =
    "用法：serialbook next 列表 | flag 列表 序列号 | status 列表 序列号 | mark 列表 序列号 | stats 列表 | import "
    "工作簿 "
    "数据源 | take 数据源\n"
    "（列表：Excel 工作簿 .xls、.xlsx 或 .xlsm，或 ODBC 文件数据源 .dsn）\n"
    "serialbook --version：显示版本\n";

bool inDatabase(const std::string& list) { return serials::isDataSourceFile(list); }

int next(const std::vector<std::string>& a, std::string& out) {
    // The list object is a temporary, gone after this statement, so what the call returns must own
    // its text.
    const auto serial =
        inDatabase(a[1]) ? serials::DatabaseList(a[1]).nextFree() : serials::SerialSheet::read(a[1]).firstFree();
    if (!serial) return 1;
    out += *serial + '\n';
    return 0;
}

int flag(const std::vector<std::string>& a, std::string& out) {
    const auto flag =
        inDatabase(a[1]) ? serials::DatabaseList(a[1]).flagOf(a[2]) : serials::SerialSheet::read(a[1]).flagOf(a[2]);
    if (!flag) return 1;
    out += *flag + '\n';
    return 0;
}

int status(const std::vector<std::string>& a, std::string& out) {
    // Indexed by the value of SerialStatus, so the order must follow the enum: a Free serial picks
    // names[1].
    static constexpr const char* names[] = {"absent", "free", "burned"};
    // On a database the judgement is the claim's: taken and let go again, nothing changed.
    const serials::SerialStatus s = inDatabase(a[1]) ? serials::DatabaseList(a[1]).claim(a[2])->status()
                                                     : serials::SerialSheet::read(a[1]).statusOf(a[2]);
    out += std::string(names[static_cast<int>(s)]) + '\n';
    // An absent serial still prints its line, though the code is 1.
    return s == serials::SerialStatus::Absent ? 1 : 0;
}

// In a database a mark is a station's claim: a serial burned already, or held by another
// station, is not marked again.
int mark(const std::vector<std::string>& a, std::string& out) {
    if (inDatabase(a[1])) {
        const std::size_t rows = serials::DatabaseList(a[1]).markFree(a[2]);
        if (rows == 0) return 1;
        out += std::to_string(rows) + '\n';
        return 0;
    }
    // Needs its name: an unnamed lock would be released at once, while this one is held until the
    // return, over the whole of markSerialBurned.
    const serials::WorkbookLock lock(a[1]);
    const std::size_t rows = serials::markSerialBurned(a[1], a[2]);
    if (rows == 0) return 1;
    out += std::to_string(rows) + '\n';
    return 0;
}

int stats(const std::vector<std::string>& a, std::string& out) {
    const serials::SheetStats s =
        inDatabase(a[1]) ? serials::DatabaseList(a[1]).stats() : serials::SerialSheet::read(a[1]).stats();
    // Only the first pair spells out its type; the others are converted to it. The order here is
    // the order printed.
    for (const auto& [name, count] : {std::pair{"rows", s.rows},
                                      {"free", s.free},
                                      {"burned", s.burned},
                                      {"empty", s.empty},
                                      {"not serials", s.notSerials}}) {
        out += std::string(name) + ": " + std::to_string(count) + '\n';
    }
    return 0;
}

// A database station's whole step: the first free serial taken and marked in one transaction.
int take(const std::vector<std::string>& a, std::string& out) {
    // Declared before the claim, so that it is destroyed after it.
    serials::DatabaseList list(a[1]);
    std::string serial;
    const auto claim = list.claimFirstFree(serial);
    if (!claim) return 1;
    // Having a claim is not enough: one that is not Free is dropped here unmarked.
    if (claim->status() != serials::SerialStatus::Free) return 1;
    // Marked before it is printed: if mark() throws, no serial has been given out.
    claim->mark();
    out += serial + '\n';
    return 0;
}

// A workbook's rows into an empty table, or one holding none of its serials.
int import(const std::vector<std::string>& a, std::string& out) {
    std::vector<serials::SerialRow> rows = serials::SerialSheet::read(a[1]).rows();
    // The same test runSerialbook puts to a serial argument, so the table receives no text that
    // the commands would refuse.
    std::erase_if(rows, [](const serials::SerialRow& r) { return !serials::isSerialText(r.serial); });
    out += std::to_string(serials::DatabaseList(a[2]).importRows(rows)) + '\n';
    return 0;
}

struct Command {
    const char* name;
    std::size_t argCount;  // with the command's name
    bool takesSerial;      // the last argument is a serial
    int (*run)(const std::vector<std::string>&, std::string&);
};
// The handlers index `a` unchecked and rely on argCount: 2 guarantees a[1], 3 also a[2].
constexpr Command kCommands[] = {{"next", 2, false, next}, {"flag", 3, true, flag},    {"status", 3, true, status},
                                 {"mark", 3, true, mark},  {"stats", 2, false, stats}, {"import", 3, false, import},
                                 {"take", 2, false, take}};

}  // namespace

int runSerialbook(const std::vector<std::string>& args, std::string& out, std::string& err) {
    if (args.size() == 1 && args[0] == "--version") {
        out = "serialbook " BRASKLET_VERSION "\n";
        return 0;
    }
    for (const Command& c : kCommands) {
        if (args.empty() || args[0] != c.name) continue;
        if (args.size() != c.argCount) break;
        if (c.takesSerial && !serials::isSerialText(args.back())) {
            err = std::string(serials::texts::notASerial) + '\n';
            return 2;
        }
        try {
            return c.run(args, out);
        } catch (const serials::SerialListError& e) {
            err = std::string(e.what()) + '\n';
            return 2;
        } catch (const std::exception& e) {
            err = "工作簿“" + args[1] + "”无法处理：" + e.what() + '\n';
            return 2;
        }
    }
    err = kUsage;
    return 2;
}
