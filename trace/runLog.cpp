#include "trace/runLog.h"

#include <windows.h>
#include <shlobj.h>

#include "trace/logFiles.h"

namespace trace {
namespace {

struct TaskMemFree {
    void operator()(wchar_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::filesystem::path logFolder() {
    wchar_t* found = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
    const std::unique_ptr<wchar_t, TaskMemFree> owned(found);
    std::filesystem::path base = SUCCEEDED(hr) && found ? std::filesystem::path(found) : std::filesystem::temp_directory_path();
    return base / L"Brasklet" / L"logs";
}

std::unique_ptr<EventLog> openRunLog() {
    const auto folder = logFolder();
    removeOldLogs(folder);
    return std::make_unique<EventLog>(newRunLogPath(folder, Clock::now()));
}

}  // namespace trace
