// The file layer on POSIX systems: the host build, its tests and the fuzzer.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "workbook/file/fileLayer.h"
#include "workbook/workbookTexts.h"

namespace serials::fileLayer {
namespace {

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

[[noreturn]] void openFailed(const std::string& path, int error, bool forWriting) {
    if (error == ENOENT || error == ENOTDIR) throw WorkbookMissing(texts::aboutWorkbook(path, texts::missing));
    if (forWriting && (error == EACCES || error == EPERM || error == EROFS)) {
        throw WorkbookError(texts::aboutWorkbook(path, texts::readOnly));
    }
    if (error == EACCES || error == EPERM) throw WorkbookError(texts::aboutWorkbook(path, texts::noAccess));
    throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法打开：打开文件", error)));
}

[[noreturn]] void readFailed(const std::string& path, int error) {
    throw WorkbookError(texts::aboutWorkbook(path, texts::systemError("无法读取：读取文件", error)));
}

// The file as it is now: which file it is, its size and when it was last written.
std::string versionOf(const struct stat& info) {
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

// Opened to be written, as its replacement needs: refused when it is read-only, also to a
// superuser who could write it anyway.
Descriptor openForUpdate(const std::string& path, struct stat& info) {
    Descriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.fd < 0) openFailed(path, errno, true);
    if (::fstat(file.fd, &info) != 0) readFailed(path, errno);
    if (!(info.st_mode & 0222)) openFailed(path, EACCES, true);
    return file;
}

// Reads the rest of a file that cannot be mapped (a pipe, say).
std::string readRest(const Descriptor& file, const std::string& path) {
    std::string bytes;
    for (char chunk[65536];;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readFailed(path, errno);
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Written a megabyte or so at a time, the disk told to start on each as soon as it is written
// (where the system can be told): the flush afterwards then finds most of the file on its way.
bool writeAll(int fd, const Pieces& content) {
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<iovec> batch;
    std::size_t batched = 0, written = 0;
    bool ok = true;
    const auto flush = [&] {
        if (batch.empty()) return;
        for (std::size_t done = 0; ok && done < batch.size();) {
            const ssize_t n = ::writev(fd, batch.data() + done,
                                       static_cast<int>(std::min<std::size_t>(batch.size() - done, IOV_MAX)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            // Past what was written, then on from within a piece written in part.
            for (auto left = static_cast<std::size_t>(n); left > 0;) {
                iovec& v = batch[done];
                const std::size_t step = std::min(left, v.iov_len);
                v.iov_base = static_cast<char*>(v.iov_base) + step;
                v.iov_len -= step;
                left -= step;
                if (v.iov_len == 0) ++done;
            }
        }
#ifdef __linux__
        if (ok) ::sync_file_range(fd, static_cast<off_t>(written), static_cast<off_t>(batched), SYNC_FILE_RANGE_WRITE);
#endif
        written += batched;
        batched = 0;
        batch.clear();
    };
    content.visit(0, content.size(), [&](std::string_view bytes) {
        while (!bytes.empty()) {
            const std::string_view part = bytes.substr(0, kChunk - batched);
            batch.push_back({const_cast<char*>(part.data()), part.size()});
            batched += part.size();
            bytes.remove_prefix(part.size());
            if (batched == kChunk || batch.size() == IOV_MAX) flush();
        }
    });
    flush();
    return ok;
}

}  // namespace

// Mapped, not copied: the workbook's pages stay those of the page cache.
FileContent readShared(const std::string& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) openFailed(path, errno, false);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) readFailed(path, errno);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (S_ISREG(info.st_mode) && size > 0) {
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
        if (address != MAP_FAILED) {
            std::shared_ptr<const void> mapping(address,
                                                [size](const void* a) { ::munmap(const_cast<void*>(a), size); });
            return FileContent(std::move(mapping), std::string_view(static_cast<const char*>(address), size),
                               versionOf(info));
        }
    }
    auto bytes = std::make_shared<const std::string>(readRest(file, path));
    return FileContent(bytes, *bytes, versionOf(info));
}

std::string identity(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : path;
}

bool processGone(long processId) { return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH; }

void checkWritable(const std::string& path) {
    struct stat info {};
    openForUpdate(path, info);
    // The replacement is made beside the real file.
    if (::access(folderOf(identity(path)).c_str(), W_OK | X_OK) != 0)
        throw WorkbookError(stepFailure(path, Step::CreateTemp, errno));
}

// The content read may be a mapping, which shows later writes too: the file's version tells.
bool holds(const std::string& path, const FileContent& read) {
    struct stat info {};
    openForUpdate(path, info);
    return versionOf(info) == read.version();
}

Replacement::Replacement(const std::string& path, const Pieces& content)
    : path_(path), target_(identity(path)), temp_(tempPathFor(target_, ::getpid())) {
    struct stat original {};
    const mode_t mode = ::stat(target_.c_str(), &original) == 0 ? original.st_mode & 07777 : 0644;
    const auto step = [&](Step s, const auto& action) {
        if (const auto code = faultHook().failure(s)) throw WorkbookError(stepFailure(path, s, *code));
        if (!action()) throw WorkbookError(stepFailure(path, s, errno));
    };
    sweepLeftovers(target_, ::getpid());
    ::unlink(temp_.c_str());  // a leftover of a process that died with our id
    Descriptor out(-1);
    try {
        step(Step::CreateTemp, [&] {
            out.fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return out.fd >= 0;
        });
        step(Step::WriteTemp, [&] { return writeAll(out.fd, content); });
        step(Step::FlushTemp, [&] {
            // On a thread of its own; where none can be had, when waited for.
            flush_ = std::async(std::launch::async | std::launch::deferred, [fd = std::exchange(out.fd, -1)] {
                long code = ::fsync(fd) == 0 ? 0 : errno;
                if (::close(fd) != 0 && code == 0) code = errno;
                return code;
            });
            return true;
        });
    } catch (...) {
        ::unlink(temp_.c_str());
        throw;
    }
}

Replacement::~Replacement() {
    if (flush_.valid()) flush_.wait();
    if (!done_) ::unlink(temp_.c_str());
}

void Replacement::replace() {
    flushed();
    if (const auto code = faultHook().failure(Step::Replace)) {
        throw WorkbookError(stepFailure(path_, Step::Replace, *code));
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw WorkbookError(stepFailure(path_, Step::Replace, errno));
    done_ = true;
    // The rename lasts only once the folder is on disk.
    const Descriptor folder(::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0 || ::fsync(folder.fd) != 0) throw WorkbookError(stepFailure(path_, Step::Replace, errno));
}

}  // namespace serials::fileLayer
