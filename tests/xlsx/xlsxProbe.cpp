// The .xlsx engine's answers on the command line, in JSON, for the cross-checks against
// independent readers (check_xlsx.py):
//   xlsx_probe read FILE                 the rows, the counts and the first free serial
//   xlsx_probe ask  FILE SERIAL...       each serial's flag, status and row count
//   xlsx_probe mark FILE SERIAL OUT      the mark worked out and verified; OUT written if it changes
// A failure prints {"error": cause} (the list's: the workbook's name, then the cause) and exits with 2.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "workbook/serialBook.h"
#include "workbook/xlsx/xlsxMarkPlan.h"
#include "workbook/xlsx/xlsxTexts.h"

namespace {

constexpr const char* kName = "book.xlsx";  // the workbook's name in the list's errors

// Runs one command per process and prints its result as JSON on stdout. main() picks the command
// and readFile() loads the whole package; read(), ask() and mark() then put the output together
// with printf. quoted() and word() return complete JSON values, quotes included, so the format
// strings take them as bare %s. Each command parses or plans before it prints, so a package
// refused at that point leaves only the error object that main() writes.
std::string quoted(const std::optional<std::string>& s) {
    if (!s) return "null";
    std::string out = "\"";
    // Unsigned, because the bytes of UTF-8 text above 0x7F would be negative in a signed char and
    // be escaped as control characters. They pass through as they are.
    for (unsigned char c : *s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* word(serials::SerialStatus s) {
    switch (s) {
    case serials::SerialStatus::Absent: return "\"absent\"";
    case serials::SerialStatus::Free: return "\"free\"";
    default: return "\"burned\"";
    }
}

const char* word(serials::FlagState s) {
    switch (s) {
    case serials::FlagState::Empty: return "\"empty\"";
    case serials::FlagState::Free: return "\"free\"";
    default: return "\"burned\"";
    }
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // Thrown as BadXlsx so that a file that cannot be opened is reported like a bad package, as
    // JSON with exit code 2.
    if (!in) throw xlsx::BadXlsx("不存在");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int read(const std::string& bytes) {
    const auto sheet = serials::SerialSheet::parse(bytes, kName);
    const serials::SheetStats s = sheet.stats();
    std::printf("{\"next\": %s, \"stats\": [%zu, %zu, %zu, %zu, %zu], \"rows\": [", quoted(sheet.firstFree()).c_str(),
                s.rows, s.free, s.burned, s.empty, s.notSerials);
    const char* comma = "";
    for (const serials::SerialRow& r : sheet.rows()) {
        std::printf("%s\n[%s, %s, %s]", comma, quoted(r.serial).c_str(), quoted(r.flag).c_str(), word(r.state));
        comma = ",";
    }
    std::printf("]}\n");
    return 0;
}

int ask(const std::string& bytes, int count, char** serials) {
    const auto sheet = serials::SerialSheet::parse(bytes, kName);
    std::printf("[");
    for (int i = 0; i < count; ++i) {
        std::printf("%s\n{\"serial\": %s, \"flag\": %s, \"status\": %s, \"count\": %zu}", i ? "," : "",
                    quoted(serials[i]).c_str(), quoted(sheet.flagOf(serials[i])).c_str(),
                    word(sheet.statusOf(serials[i])), sheet.count(serials[i]));
    }
    std::printf("]\n");
    return 0;
}

int mark(const std::string& bytes, const char* serial, const char* out) {
    const xlsx::MarkPlan plan(bytes, serial);
    if (const auto& file = plan.file()) {
        // verify() throws before OUT is opened, so a file that fails the check is never written
        // and an existing OUT stays as it was. When there is nothing to change, OUT is not created
        // either.
        const std::string marked = file->str();
        plan.verify(marked);
        std::ofstream(out, std::ios::binary).write(marked.data(), static_cast<std::streamsize>(marked.size()));
    }
    std::printf("{\"rows\": %zu, \"status\": %s, \"firstFlag\": %s, \"changed\": %s}\n", plan.rows(),
                word(plan.status()), quoted(plan.firstFlag()).c_str(), plan.file() ? "true" : "false");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "";
    try {
        if (command == "read" && argc == 3) return read(readFile(argv[2]));
        if (command == "ask" && argc >= 4) return ask(readFile(argv[2]), argc - 3, argv + 3);
        if (command == "mark" && argc == 5) return mark(readFile(argv[2]), argv[3], argv[4]);
    } catch (const xlsx::BadXlsx& e) {
        std::printf("{\"error\": %s}\n", quoted(e.what()).c_str());
        return 2;
    } catch (const serials::WorkbookError& e) {  // the list's: the cause, after the workbook's name
        std::printf("{\"error\": %s}\n", quoted(e.what()).c_str());
        return 2;
    } catch (const xlsx::MarkMismatch& e) {
        std::printf("{\"error\": %s, \"mismatch\": true}\n", quoted(e.what()).c_str());
        return 2;
    }
    std::fprintf(stderr, "usage: xlsx_probe read FILE | ask FILE SERIAL... | mark FILE SERIAL OUT\n");
    return 1;
}
