// The file layer on Windows: share modes tell a workbook open elsewhere, MoveFileExW replaces it.
#include <windows.h>

#include <memory>

#include "errorTexts.h"
#include "fileLayer.h"
#include "serialBook.h"
#include "winPath.h"

namespace serials {

// The first call measures, the second converts. The length is passed explicitly, so n counts no
// terminating zero. An empty text returns early because the system call rejects a length of 0.
std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

namespace fileLayer {
namespace {

// Lets unique_ptr close a handle; it is not called for a null one.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null. Mapping it to null
// lets callers test the pointer and keeps the closer away from it.
UniqueHandle owned(HANDLE h) { return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

// Sorts the system's error into missing, open elsewhere, read-only or no access; what fits none of
// these keeps its code in the message.
[[noreturn]] void openFailed(const std::string& path, DWORD error, bool forWriting) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
        throw WorkbookMissing(texts::aboutWorkbook(path, texts::missing));
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::openElsewhere));
    }
    if (error == ERROR_ACCESS_DENIED) {
        // Access denied has several causes, so the attribute is looked up to tell a read-only file
        // from missing rights. The difference is reported only when writing was asked for.
        const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
        const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
        throw WorkbookError(texts::aboutWorkbook(path, forWriting && readOnly ? texts::readOnly : texts::noAccess));
    }
    if (error == ERROR_WRITE_PROTECT) throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法打开：打开文件", static_cast<long>(error))));
}

std::string readAll(const std::string& path, DWORD access, DWORD share, bool forWriting) {
    const UniqueHandle file = owned(
        CreateFileW(widePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) openFailed(path, GetLastError(), forWriting);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            throw WorkbookError(texts::aboutWorkbook(
                path, texts::systemError("无法读取：读取文件", static_cast<long>(GetLastError()))));
        }
        // A successful read of 0 bytes marks the end of the file.
        if (n == 0) return bytes;
        bytes.append(buffer, n);
    }
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // At most 1 MiB goes out per call, so the size always fits a DWORD: 2.5 MiB takes at least
        // three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD n = 0;
        if (!WriteFile(file, bytes.data(), chunk, &n, nullptr) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

}  // namespace

std::string readShared(const std::string& path) {
    // An open fails if it does not share the access others already hold, so all three kinds are
    // shared to read a workbook that another program is writing.
    return readAll(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
}

// No sharing at all: fails while Excel, or anyone, has the workbook open. The read-only
// attribute is checked as well: a user with rights over it (an administrator) could write anyway.
std::string readForUpdate(const std::string& path) {
    // The handle is closed when readAll returns. It has to be, since a file held without sharing
    // could not be replaced, not even by this process.
    std::string bytes = readAll(path, GENERIC_READ | GENERIC_WRITE, 0, true);
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    }
    return bytes;
}

void replaceContent(const std::string& path, std::string_view bytes) {
    const std::wstring target = widePath(path);
    const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // Removes the temporary file on every way out but the one that renamed it.
    struct TempFile {
        // Refers to temp, which is declared earlier and so outlives this object.
        const std::wstring& path;
        bool renamed = false;
        ~TempFile() {
            if (!renamed) DeleteFileW(path.c_str());
        }
    } cleanup{temp};
    // The hook is asked before the action, so an injected failure leaves that step undone and
    // reports a write fault.
    const auto step = [&](Step s, const auto& action) {
        if (injectedFailure(s)) throw WorkbookError(stepFailure(path, s, ERROR_WRITE_FAULT));
        if (!action()) throw WorkbookError(stepFailure(path, s, static_cast<long>(GetLastError())));
    };

    // Declared after cleanup and therefore destroyed before it: on a failure the handle closes
    // first, and only then can DeleteFileW remove a file that was opened without sharing.
    UniqueHandle out;
    step(Step::CreateTemp, [&] {
        // CREATE_ALWAYS empties and reuses a leftover file of the same name.
        out = owned(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        return out != nullptr;
    });
    step(Step::WriteTemp, [&] { return writeAll(out.get(), bytes); });
    step(Step::FlushTemp, [&] {
        const bool flushed = FlushFileBuffers(out.get());
        // Must close before the Replace step, because a file open without sharing cannot be
        // renamed.
        out.reset();
        return flushed;
    });
    step(Step::Replace, [&] {
        // Write-through makes the call return only once the move is on disk. Copying is not
        // allowed for, so the move is a rename within the folder.
        return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    cleanup.renamed = true;
}

}  // namespace fileLayer
}  // namespace serials
