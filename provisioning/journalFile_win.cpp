// The journal's file on Windows: opened for each line, locked against the other consoles of this
// PC while the line is appended, and flushed to disk before it is closed.
#include <windows.h>
#include <shlobj.h>

#include "common/handles.h"
#include "common/textConversion.h"
#include "provisioning/journalFile.h"
#include "serials/serialTexts.h"
#include "workbook/workbookTexts.h"

namespace journal_file {

namespace {

namespace jt = serials::journal_texts;

[[noreturn]] void fail(std::string_view what) {
    throw JournalFileError(serials::texts::systemError(what, static_cast<long>(GetLastError())));
}

// The other consoles' appends wait for this one: a lock on a byte far past any journal's end,
// so that readers (a spreadsheet opening the file) are never locked out.
class AppendLock {
public:
    explicit AppendLock(HANDLE file) : file_(file) {
        if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where_)) fail(jt::lockingFile);
    }
    ~AppendLock() { UnlockFileEx(file_, 0, 1, 0, &where_); }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

private:
    HANDLE file_;
    OVERLAPPED where_{.Offset = 0xFFFFFFFE, .OffsetHigh = 0x7FFFFFFF};
};

void writeAll(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        fail(jt::writingFile);
}

}  // namespace

serials::JournalTime now() {
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    FILETIME u{}, l{};
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const auto ticks = [](FILETIME f) { return static_cast<long long>(ULARGE_INTEGER{{f.dwLowDateTime, f.dwHighDateTime}}.QuadPart); };
    const long long minutes = (ticks(l) - ticks(u)) / (10'000'000LL * 60);
    return {local.wYear, local.wMonth,  local.wDay,         local.wHour,
            local.wMinute, local.wSecond, local.wMilliseconds, static_cast<int>(minutes)};
}

std::string defaultFolder() {
    wchar_t base[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK) return {};
    return narrow(std::wstring(base) + L"\\Brasklet\\journal");
}

std::string pathOf(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

void makeFolder(const std::string& folder) {
    const std::wstring wide = widen(folder);
    for (std::size_t slash = wide.find(L'\\', 3);; slash = wide.find(L'\\', slash + 1)) {
        const std::wstring level = wide.substr(0, slash);
        if (!CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD error = GetLastError();
            const DWORD attributes = GetFileAttributesW(level.c_str());
            SetLastError(error);
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) fail(jt::makingFolder);
        }
        if (slash == std::wstring::npos) break;
    }
}

void append(const std::string& folder, const std::string& path, std::string_view start, std::string_view line) {
    makeFolder(folder);
    const unique_file file(CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) fail(jt::openingFile);
    const AppendLock lock(file.get());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || !SetFilePointerEx(file.get(), {}, nullptr, FILE_END)) fail(jt::readingFile);
    std::string bytes = size.QuadPart == 0 ? std::string(start) : std::string();
    bytes += line;
    writeAll(file.get(), bytes);
    if (!FlushFileBuffers(file.get())) fail(jt::writingFile);
}

}  // namespace journal_file
