// The thin layer between the workbook engine and the operating system: reading a workbook,
// replacing it in one step, locking it. Paths are UTF-8. Failures are WorkbookErrors that name
// the file and the cause (WorkbookMissing when it does not exist).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serials/pieces.h"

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

// A file's replacement: written to a temporary file in the same folder and flushed to disk when
// made, it replaces the file in one step. Dropped without replacing, it is removed. On any
// failure the old file stays whole.
class Replacement {
public:
    Replacement(const std::string& path, const Pieces& content);
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&&) = delete;
    Replacement(const Replacement&) = delete;
    ~Replacement();

    FileContent read() const;  // what was written, read back
    void replace();

private:
    std::string path_, temp_;
    bool done_ = false;
};

// Test hook: the next replacement fails at `step` as if the system had refused it.
void failNextReplaceAt(std::optional<Step> step);
// Used by the platform layers: whether the hook asks `step` to fail (and forget it if so).
bool injectedFailure(Step step);
// Test hook: the next replacement reads back cut short, as a failing disk could leave it.
void damageNextReplacement();
// Used by the platform layers: `written`, or what the hook makes of it.
FileContent asReadBack(FileContent written);
// The text of a failed replacement step, naming the file and the system's error code.
std::string stepFailure(const std::string& path, Step step, long code);
// A name for a temporary file beside `path` that no other replacement of this process uses.
std::string tempPathFor(const std::string& path, long processId);

// The lock file that WorkbookLock holds beside a workbook.
std::string lockPathFor(const std::string& workbookPath);

}  // namespace serials::fileLayer
