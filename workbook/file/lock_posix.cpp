// WorkbookLock on POSIX systems: flock on a lock file beside the workbook.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "workbook/file/fileLayer.h"
#include "workbook/file/workbookLock.h"
#include "workbook/workbookTexts.h"

namespace serials {

struct WorkbookLock::Impl {
    std::string path;
    int fd = -1;
    ~Impl() {
        if (fd < 0) return;
        ::unlink(path.c_str());
        ::close(fd);
    }
};

WorkbookLock::WorkbookLock(const std::string& workbookPath) : impl_(std::make_unique<Impl>()) {
    impl_->path = fileLayer::lockPathFor(workbookPath);
    // The holder removes the file when it lets go; a file removed between our open and our lock
    // was a stale name, so open again (a few times at most: this never waits).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(impl_->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            throw WorkbookMissing(texts::aboutWorkbook(workbookPath, texts::missing));  // no such folder
        }
        if (fd < 0) {
            throw WorkbookError(texts::aboutWorkbook(workbookPath, texts::systemError("无法加锁：创建锁文件", errno)));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw WorkbookError(texts::aboutWorkbook(workbookPath, texts::lockHeld), ListFailure::InUse);
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(impl_->path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            impl_->fd = fd;
            return;
        }
        ::close(fd);
    }
    throw WorkbookError(texts::aboutWorkbook(workbookPath, texts::lockHeld), ListFailure::InUse);
}

WorkbookLock::~WorkbookLock() = default;

}  // namespace serials
