#include "trace/logFiles.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace trace {
namespace fs = std::filesystem;

bool isRunLogName(const std::string& name) {
    constexpr std::size_t stamp = 15;  // YYYYMMDD-HHMMSS
    if (name.size() < stamp + 4 || name.compare(name.size() - 4, 4, ".log") != 0) return false;
    for (std::size_t i = 0; i < stamp; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (i == 8 ? name[i] != '-' : !digit) return false;
    }
    const std::string rest = name.substr(stamp, name.size() - 4 - stamp);
    if (rest.empty()) return true;
    return rest.size() > 1 && rest[0] == '-' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void removeOldLogs(const fs::path& folder, const Retention& retention) {
    struct Log {
        fs::path path;
        fs::file_time_type written;
        std::uintmax_t size;
    };
    std::vector<Log> logs;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !isRunLogName(it->path().filename().string())) continue;
        const auto written = it->last_write_time(fileError);
        const auto size = it->file_size(fileError);
        if (!fileError) logs.push_back({it->path(), written, size});
    }
    const auto oldest = fs::file_time_type::clock::now() - retention.maxAge;
    std::sort(logs.begin(), logs.end(), [](const Log& a, const Log& b) { return a.written > b.written; });
    // Newest first: logs are kept while they are young enough and fit together; from the first
    // that does not fit, every older one goes too.
    std::uintmax_t kept = 0;
    bool full = false;
    for (const Log& log : logs) {
        full = full || kept + log.size > retention.maxTotalBytes;
        if (log.written >= oldest && !full) {
            kept += log.size;
            continue;
        }
        std::error_code removeError;
        if (!fs::remove(log.path, removeError) || removeError) kept += log.size;
    }
}

fs::path newRunLogPath(const fs::path& folder, Clock::time_point start) {
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string stamp = fileStamp(start);
    fs::path path = folder / (stamp + ".log");
    for (int n = 2; fs::exists(path, error); ++n) path = folder / (stamp + "-" + std::to_string(n) + ".log");
    return path;
}

}  // namespace trace
