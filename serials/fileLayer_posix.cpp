// The file layer on POSIX systems: the host build, its tests and the fuzzer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errorTexts.h"
#include "fileLayer.h"
#include "serialBook.h"

namespace serials::fileLayer {
namespace {

// Owns one descriptor and closes it on leaving its scope; a negative fd owns nothing, so a failed
// open needs no special case. Copying is off because two owners would close the same number twice.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// The error comes in as a parameter because building the message could change errno. A refusal
// means read-only when writing was asked for, and no access otherwise.
[[noreturn]] void openFailed(const std::string& path, int error, bool forWriting) {
    if (error == ENOENT || error == ENOTDIR) throw WorkbookMissing(texts::aboutWorkbook(path, texts::missing));
    if (forWriting && (error == EACCES || error == EPERM || error == EROFS)) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    }
    if (error == EACCES || error == EPERM) throw WorkbookError(texts::aboutWorkbook(path, texts::noAccess));
    throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法打开：打开文件", error)));
}

std::string readAll(const std::string& path, int flags, bool forWriting) {
    const Descriptor file(::open(path.c_str(), flags | O_CLOEXEC));
    if (file.fd < 0) openFailed(path, errno, forWriting);
    // A file without write permission is read-only, also to a superuser who could write it.
    struct stat info {};
    // Looks at the permission bits of the file already open, so the path is not looked up again.
    // Mode 0444 is refused here, 0644 passes.
    if (forWriting && ::fstat(file.fd, &info) == 0 && !(info.st_mode & 0222)) openFailed(path, EACCES, true);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        // A signal interrupted the read before any data came; the loop simply tries again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法读取：读取文件", errno)));
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// One write may take fewer bytes than offered, so the view shrinks by what was taken until it is
// empty. A result of 0 counts as failure, or the loop might never end.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// "book.xls" gives ".", "/book.xls" gives "/" and "/data/book.xls" gives "/data".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string readShared(const std::string& path) { return readAll(path, O_RDONLY, false); }

// Nothing is written here: opening for writing makes the system refuse now what it would not let
// the caller write.
std::string readForUpdate(const std::string& path) { return readAll(path, O_RDWR, true); }

void replaceContent(const std::string& path, std::string_view bytes) {
    struct stat original {};
    // The temporary file is created with the old file's permission bits, or with 0644 when those
    // cannot be read.
    const mode_t mode = ::stat(path.c_str(), &original) == 0 ? original.st_mode & 07777 : 0644;
    const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
    // Removes the temporary file on every way out but the one that renamed it.
    struct TempFile {
        const std::string& path;
        bool renamed = false;
        ~TempFile() {
            if (!renamed) ::unlink(path.c_str());
        }
    } cleanup{temp};
    // The hook is asked before the action, so an injected failure leaves that step undone. errno
    // is read straight after the action, before cleanup can change it.
    const auto step = [&](Step s, const auto& action) {
        if (injectedFailure(s)) throw WorkbookError(stepFailure(path, s, EIO));
        if (!action()) throw WorkbookError(stepFailure(path, s, errno));
    };

    ::unlink(temp.c_str());  // a leftover of a process that died with our id
    Descriptor out(-1);
    step(Step::CreateTemp, [&] {
        // O_EXCL refuses a name that already exists, which is why a leftover is unlinked first.
        out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return out.fd >= 0;
    });
    step(Step::WriteTemp, [&] { return writeAll(out.fd, bytes); });
    step(Step::FlushTemp, [&] {
        const int fd = std::exchange(out.fd, -1);
        return ::fsync(fd) == 0 && ::close(fd) == 0;
    });
    // Both names are in one folder, so the rename swaps the content in one step: a reader opening
    // the path finds the old file or the new one, not a half-written one.
    step(Step::Replace, [&] { return ::rename(temp.c_str(), path.c_str()) == 0; });
    cleanup.renamed = true;
    // The rename lasts only once the folder is on disk.
    const Descriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0 || ::fsync(folder.fd) != 0) throw WorkbookError(stepFailure(path, Step::Replace, errno));
}

}  // namespace serials::fileLayer
