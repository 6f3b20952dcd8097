#include "commands.h"

#include "errorTexts.h"
#include "serialBook.h"

namespace {

constexpr const char* kUsage =
    "用法：serialbook next 工作簿 | flag 工作簿 序列号 | status 工作簿 序列号 | mark 工作簿 序列号 | stats 工作簿\n";

int next(const std::vector<std::string>& a, std::ostream& out) {
    const auto serial = serials::SerialSheet::read(a[1]).firstFree();
    if (!serial) return 1;
    out << *serial << '\n';
    return 0;
}

int flag(const std::vector<std::string>& a, std::ostream& out) {
    const auto flag = serials::SerialSheet::read(a[1]).flagOf(a[2]);
    if (!flag) return 1;
    out << *flag << '\n';
    return 0;
}

int status(const std::vector<std::string>& a, std::ostream& out) {
    static constexpr const char* names[] = {"absent", "free", "burned"};
    const serials::SerialStatus s = serials::SerialSheet::read(a[1]).statusOf(a[2]);
    out << names[static_cast<int>(s)] << '\n';
    return s == serials::SerialStatus::Absent ? 1 : 0;
}

int mark(const std::vector<std::string>& a, std::ostream& out) {
    const serials::WorkbookLock lock(a[1]);
    const std::size_t rows = serials::markSerialBurned(a[1], a[2]);
    if (rows == 0) return 1;
    out << rows << '\n';
    return 0;
}

int stats(const std::vector<std::string>& a, std::ostream& out) {
    const serials::SheetStats s = serials::SerialSheet::read(a[1]).stats();
    out << "rows: " << s.rows << "\nfree: " << s.free << "\nburned: " << s.burned << "\nempty: " << s.empty
        << "\nnot serials: " << s.notSerials << '\n';
    return 0;
}

struct Command {
    const char* name;
    std::size_t argCount;  // with the command's name; the third, if any, is a serial
    int (*run)(const std::vector<std::string>&, std::ostream&);
};
constexpr Command kCommands[] = {
    {"next", 2, next}, {"flag", 3, flag}, {"status", 3, status}, {"mark", 3, mark}, {"stats", 2, stats}};

}  // namespace

int runSerialbook(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    for (const Command& c : kCommands) {
        if (args.empty() || args[0] != c.name) continue;
        if (args.size() != c.argCount) break;
        if (args.size() == 3 && !serials::isSerialText(args[2])) {
            err << serials::texts::notASerial << '\n';
            return 2;
        }
        try {
            return c.run(args, out);
        } catch (const serials::WorkbookError& e) {
            err << e.what() << '\n';
            return 2;
        } catch (const std::exception& e) {
            err << "工作簿“" << args[1] << "”无法处理：" << e.what() << '\n';
            return 2;
        }
    }
    err << kUsage;
    return 2;
}
