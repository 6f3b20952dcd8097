// The thin layer between the workbook engine and the operating system: reading a workbook,
// replacing it in one step, locking it. Paths are UTF-8. Failures are WorkbookErrors that name
// the file and the cause (WorkbookMissing when it does not exist).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace serials::fileLayer {

// The whole file, read while other programs may have it open too.
std::string readShared(const std::string& path);
// The whole file, opened for writing as its only user: refuses a file that another program
// holds open (on Windows) or that is read-only.
std::string readForUpdate(const std::string& path);
// Replaces the file's content in one step: a temporary file in the same folder is written and
// flushed, then renamed over the file. On any failure the old file stays whole and the
// temporary file is removed.
void replaceContent(const std::string& path, std::string_view bytes);

// The steps of a replacement, each of which a test can make fail.
enum class Step { CreateTemp, WriteTemp, FlushTemp, Replace };
// Test hook: the next replaceContent fails at `step` as if the system had refused it.
void failNextReplaceAt(std::optional<Step> step);
// Used by the platform layers: whether the hook asks `step` to fail (and forget it if so).
bool injectedFailure(Step step);

// The lock file that WorkbookLock holds beside a workbook.
std::string lockPathFor(const std::string& workbookPath);

}  // namespace serials::fileLayer

namespace serials::fileLayer {
// The text of a failed replacement step, naming the workbook and the system's error code.
std::string stepFailure(const std::string& path, Step step, long code);
}  // namespace serials::fileLayer
