/*
 * Resolves the folder for the simulator's files and reads, replaces, appends to and removes files
 * through Win32. Callers turn a bare name into a path with stateFilePath, then hand that path to
 * the other functions. Nothing is kept between calls, and a file that cannot be opened gives
 * nullopt or false.
 */
#include "sim/stateFolder.h"

#include <windows.h>

#include "common/handles.h"

namespace sim {

static std::wstring dllFolder() {
    // The address of this function picks the module, so the folder is the DLL's and not the host
    // program's.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&dllFolder), &self);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        // A path that was cut returns the full buffer size, so only a smaller n is complete: 260
        // characters grow to 520.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring stateFilePath(std::wstring_view fileName) {
    DWORD n = GetEnvironmentVariableW(L"USBDLL_SIM_DIR", nullptr, 0);
    std::wstring folder;
    // The size includes the terminating null: 0 means unset and 1 means empty.
    if (n > 1) {
        folder.resize(n);
        // The second call returns the length without the null: C:\sim needs 7, then shrinks to 6.
        folder.resize(GetEnvironmentVariableW(L"USBDLL_SIM_DIR", folder.data(), n));
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    } else {
        folder = dllFolder();
    }
    return folder + std::wstring(fileName);
}

std::optional<std::string> readWholeFile(const std::wstring& path) {
    unique_file file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return bytes;
}

static bool writeAll(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool writeFileAtomically(const std::wstring& path, std::string_view bytes) {
    std::wstring temporary = path + L".tmp";
    {
        // The block closes this unshared handle before the rename, which would fail while it is
        // open.
        unique_file file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !writeAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileW(temporary.c_str());
    return false;
}

bool appendToFile(const std::wstring& path, std::string_view bytes) {
    // With append access alone, each write lands at the current end of the file.
    unique_file file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && writeAll(file.get(), bytes);
}

bool removeFile(const std::wstring& path) {
    // A file already absent counts as removed.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace sim
