// The file layer on Windows: share modes tell a workbook open elsewhere, MoveFileExW replaces it.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "common/handles.h"
#include "common/textConversion.h"
#include "workbook/file/fileLayer.h"
#include "workbook/file/winPath.h"
#include "workbook/workbookTexts.h"

namespace serials {

std::wstring widePath(const std::string& utf8) { return widen(utf8); }

namespace fileLayer {
namespace {

[[noreturn]] void openFailed(const std::string& path, DWORD error, bool forWriting) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
        throw WorkbookMissing(texts::aboutWorkbook(path, texts::missing));
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::openElsewhere), ListFailure::Busy);
    }
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
        const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
        throw WorkbookError(texts::aboutWorkbook(path, forWriting && readOnly ? texts::readOnly : texts::noAccess));
    }
    if (error == ERROR_WRITE_PROTECT) throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法打开：打开文件", static_cast<long>(error))));
}

unique_file openFile(const std::string& path, DWORD access, DWORD share, bool forWriting) {
    unique_file file = unique_file(
        CreateFileW(widePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) openFailed(path, GetLastError(), forWriting);
    return file;
}

// Reads up to `size` bytes; fewer only at the end of the file.
std::size_t readSome(HANDLE file, const std::string& path, char* to, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - have, 1 << 24));
        if (!ReadFile(file, to + have, chunk, &n, nullptr)) {
            throw WorkbookError(texts::aboutWorkbook(
                path, texts::systemError("无法读取：读取文件", static_cast<long>(GetLastError()))));
        }
        if (n == 0) break;
        have += n;
    }
    return have;
}

// Opened to be written and replaced, letting others only read: fails while a program that
// writes it (Excel) has it open. The read-only attribute is checked as well: a user with rights
// over it (an administrator) could write anyway.
unique_file openForUpdate(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    }
    return openFile(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, true);
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD n = 0;
        if (!WriteFile(file, bytes.data(), chunk, &n, nullptr) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

// The pieces gathered into writes of a megabyte or so, the large ones written as they are.
bool writeAll(HANDLE file, const Pieces& content) {
    std::string batch;
    bool ok = true;
    content.visit(0, content.size(), [&](std::string_view bytes) {
        const bool large = bytes.size() >= (1 << 16);
        if (ok && (large || batch.size() + bytes.size() > (1 << 20))) {
            ok = writeAll(file, batch);
            batch.clear();
        }
        if (large) {
            ok = ok && writeAll(file, bytes);
        } else {
            batch += bytes;
        }
    });
    return ok && writeAll(file, batch);
}

}  // namespace

// Read into one buffer: a mapped view would keep the workbook from being replaced.
FileContent readShared(const std::string& path) {
    const unique_file file =
        openFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
    LARGE_INTEGER size{};
    auto bytes = std::make_shared<std::string>(
        GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 ? static_cast<std::size_t>(size.QuadPart) : 0, '\0');
    bytes->resize(readSome(file.get(), path, bytes->data(), bytes->size()));
    for (char more[65536];;) {  // should it have grown meanwhile
        const std::size_t n = readSome(file.get(), path, more, sizeof more);
        bytes->append(more, n);
        if (n < sizeof more) break;
    }
    return FileContent(bytes, *bytes, {});
}

std::string identity(const std::string& path) {
    const unique_file file(CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return path;
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), wide.data(), static_cast<DWORD>(wide.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return path;
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        wide.resize(n);  // the size it needs, with its terminating zero
    }
    // "\\?\C:\..." becomes "C:\...", "\\?\UNC\server\share\..." "\\server\share\...".
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        wide = L"\\\\" + wide.substr(8);
    } else if (wide.rfind(L"\\\\?\\", 0) == 0) {
        wide = wide.substr(4);
    }
    return narrow(wide);
}

bool processGone(long processId) {
    const unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    // OpenProcess returns null, not INVALID_HANDLE_VALUE, on failure.
    return !process && GetLastError() == ERROR_INVALID_PARAMETER;
}

void checkWritable(const std::string& path) { openForUpdate(path); }

// The content read is a copy of its own: the file must hold it still, byte for byte.
bool holds(const std::string& path, const FileContent& read) {
    const unique_file file = openForUpdate(path);
    const std::string_view bytes = read.bytes();
    char chunk[65536];
    for (std::size_t at = 0;; at += sizeof chunk) {
        const std::size_t n = readSome(file.get(), path, chunk, sizeof chunk);
        if (bytes.substr(at, sizeof chunk) != std::string_view(chunk, n)) return false;
        if (n < sizeof chunk) return true;
    }
}

Replacement::Replacement(const std::string& path, const Pieces& content)
    : path_(path), target_(identity(path)), temp_(tempPathFor(target_, static_cast<long>(GetCurrentProcessId()))) {
    const std::wstring temp = widePath(temp_);
    const auto step = [&](Step s, const auto& action) {
        if (const auto code = faultHook().failure(s)) throw WorkbookError(stepFailure(path, s, *code));
        if (!action()) throw WorkbookError(stepFailure(path, s, static_cast<long>(GetLastError())));
    };
    sweepLeftovers(target_, static_cast<long>(GetCurrentProcessId()));
    unique_file out;
    try {
        // Others may read it meanwhile: it is read back while it is being flushed.
        step(Step::CreateTemp, [&] {
            out = unique_file(CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            return out != nullptr;
        });
        step(Step::WriteTemp, [&] { return writeAll(out.get(), content); });
        step(Step::FlushTemp, [&] {
            // On a thread of its own; where none can be had, when waited for.
            flush_ = std::async(std::launch::async | std::launch::deferred, [file = std::move(out)]() mutable {
                const long code = FlushFileBuffers(file.get()) ? 0 : static_cast<long>(GetLastError());
                file.reset();
                return code;
            });
            return true;
        });
    } catch (...) {
        out.reset();
        DeleteFileW(temp.c_str());
        throw;
    }
}

Replacement::~Replacement() {
    if (flush_.valid()) flush_.wait();
    if (!done_) DeleteFileW(widePath(temp_).c_str());
}

// A virus scanner, an indexer or another console reading the list may hold the workbook for a
// moment. Windows then refuses the replace, with a sharing violation or, when the workbook is
// merely open, with "access denied". Either is tried again for a short while, in small steps,
// before the mark fails.
void Replacement::replace() {
    flushed();
    constexpr DWORD kStep = 50, kPatience = 2000;  // milliseconds
    for (DWORD waited = 0;; waited += kStep) {
        DWORD error = 0;
        if (const auto code = faultHook().failure(Step::Replace)) {
            error = static_cast<DWORD>(*code);
        } else if (!MoveFileExW(widePath(temp_).c_str(), widePath(target_).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = GetLastError();
        }
        if (error == 0) break;
        const bool brief =
            error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!brief || waited >= kPatience) {
            throw WorkbookError(stepFailure(path_, Step::Replace, static_cast<long>(error)));
        }
        Sleep(kStep);
    }
    done_ = true;
}

}  // namespace fileLayer
}  // namespace serials
