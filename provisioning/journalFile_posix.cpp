// The journal's file on the host: O_APPEND, an flock() held while a line is written, fsync.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "provisioning/journalFile.h"
#include "serials/serialTexts.h"
#include "workbook/workbookTexts.h"

namespace journal_file {

namespace {

namespace jt = serials::journal_texts;

[[noreturn]] void fail(std::string_view what) {
    throw JournalFileError(serials::texts::systemError(what, errno));
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(jt::writingFile);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

serials::JournalTime now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(tv.tv_usec / 1000), static_cast<int>(local.tm_gmtoff / 60)};
}

std::string defaultFolder() {
    const char* home = getenv("HOME");
    return home ? std::string(home) + "/.local/share/Brasklet/journal" : std::string();
}

std::string pathOf(const std::string& folder, const std::string& name) { return folder + "/" + name; }

void makeFolder(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) fail(jt::makingFolder);
        if (slash == std::string::npos) break;
    }
}

void append(const std::string& folder, const std::string& path, std::string_view start, std::string_view line) {
    makeFolder(folder);
    const Descriptor file{open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)};
    if (file.fd < 0) fail(jt::openingFile);
    while (flock(file.fd, LOCK_EX) != 0) {
        if (errno != EINTR) fail(jt::lockingFile);
    }
    struct stat st{};
    if (fstat(file.fd, &st) != 0) fail(jt::readingFile);
    std::string bytes = st.st_size == 0 ? std::string(start) : std::string();
    bytes += line;
    writeAll(file.fd, bytes);
    if (fsync(file.fd) != 0) fail(jt::writingFile);
}

}  // namespace journal_file
