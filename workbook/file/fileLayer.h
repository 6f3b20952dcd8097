// The thin layer between the workbook engine and the operating system: reading a workbook,
// replacing it in one step, locking it. Paths are UTF-8. Failures are WorkbookErrors that name
// the file and the cause (WorkbookMissing when it does not exist).
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/file/pieces.h"

namespace serials::fileLayer {

// A whole file's content, read once and held as the system holds it best: mapped from the page
// cache on POSIX systems, in one buffer on Windows (where a mapped file could not be replaced).
class FileContent {
public:
    FileContent() = default;
    FileContent(std::shared_ptr<const void> holder, std::string_view bytes, std::string version)
        : holder_(std::move(holder)), bytes_(bytes), version_(std::move(version)) {}
    std::string_view bytes() const { return bytes_; }
    // What tells this version of the file from a later one, where the system can tell.
    const std::string& version() const { return version_; }

private:
    std::shared_ptr<const void> holder_;
    std::string_view bytes_;
    std::string version_;
};

// The whole file, read while other programs may have it open too.
FileContent readShared(const std::string& path);
// Whether the file could be replaced now: refuses a file that is read-only or that another
// program holds open without letting others write (on Windows, as Excel does), with the text the
// replacement would fail with. Holds nothing open afterwards.
void checkWritable(const std::string& path);
// Whether the file, opened as checkWritable opens it (and refused alike), is still the one read.
bool holds(const std::string& path, const FileContent& read);

// The steps of a replacement, each of which a test can make fail.
enum class Step { CreateTemp, WriteTemp, FlushTemp, Replace };

// A file's replacement: written to a temporary file in the real file's folder when made, and
// flushed to disk meanwhile (on a thread of its own, so that what was written can be read back
// and checked while the disk works), it replaces the real file in one step once flushed (a link
// to it stays a link). Dropped without replacing, it is removed. On any failure the old file
// stays whole.
class Replacement {
public:
    Replacement(const std::string& path, const Pieces& content);
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&&) = delete;
    Replacement(const Replacement&) = delete;
    ~Replacement();

    FileContent read() const;  // what was written, read back
    // Waits until the temporary file is on disk; throws the flush's failure.
    void flushed();
    void replace();  // flushed() first

private:
    std::string path_;    // as given: what failures name
    std::string target_;  // its identity: what is replaced
    std::string temp_;
    std::future<long> flush_;  // the system's error code, 0 when flushed
    bool done_ = false;
};

// Where tests make the platform layers fail: asked at each step of a replacement and for what
// was written, read back. The product's hook never fails anything; only tests install another.
class FaultHook {
public:
    // A system error code to fail `step` with, as if the system had returned it; none: go on.
    virtual std::optional<long> failure(Step) { return std::nullopt; }
    // What a replacement's read-back gives, made from what was written.
    virtual FileContent readBack(FileContent written) { return written; }

protected:
    ~FaultHook() = default;
};
FaultHook& faultHook();
// Installs `hook` (the one that fails nothing when null). For tests.
void setFaultHook(FaultHook* hook);

// The text of a failed replacement step, naming the file and the system's error code.
std::string stepFailure(const std::string& path, Step step, long code);
// A name for a temporary file beside `path` that no other replacement of this process uses:
// `<path>.<processId>-<n>.tmp`.
std::string tempPathFor(const std::string& path, long processId);
// Removes the temporary files beside `path` left by processes that are gone (killed between
// writing a replacement and replacing). Whatever cannot be removed stays; nothing is reported.
void sweepLeftovers(const std::string& path, long ownProcessId);
// Whether no process has this id any more (per platform).
bool processGone(long processId);

// The workbook by its identity rather than the text of its name, so that every name of one file
// means that file: POSIX: its real path (links followed); Windows: the final path of the opened
// file (a short 8.3 name as the long one). `path` itself when it cannot be resolved (no such
// file: what is done with it next tells).
std::string identity(const std::string& path);

// The lock file that WorkbookLock holds beside a workbook: named from its identity.
std::string lockPathFor(const std::string& workbookPath);

}  // namespace serials::fileLayer
