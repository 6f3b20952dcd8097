// WorkbookLock on Windows: a lock file beside the workbook, opened without sharing and removed
// by the system when its holder closes it or dies.
#include <windows.h>

#include "workbook/file/fileLayer.h"
#include "workbook/file/workbookLock.h"
#include "workbook/file/winPath.h"
#include "workbook/workbookTexts.h"

namespace serials {

struct WorkbookLock::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Impl() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

WorkbookLock::WorkbookLock(const std::string& workbookPath) : impl_(std::make_unique<Impl>()) {
    const std::wstring path = widePath(fileLayer::lockPathFor(workbookPath));
    impl_->file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (impl_->file != INVALID_HANDLE_VALUE) return;
    const DWORD error = GetLastError();
    // No folder, no drive, or a drive with no disk in it: there is no workbook there either.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_DRIVE ||
        error == ERROR_NOT_READY)
        throw WorkbookMissing(texts::aboutWorkbook(workbookPath, texts::missing));
    // A lock file that is there but cannot be opened is held (or being let go) by someone else.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)) {
        throw WorkbookError(texts::aboutWorkbook(workbookPath, texts::lockHeld), ListFailure::InUse);
    }
    throw WorkbookError(
        texts::aboutWorkbook(workbookPath, texts::systemError("无法加锁：创建锁文件", static_cast<long>(error))));
}

WorkbookLock::~WorkbookLock() = default;

}  // namespace serials
