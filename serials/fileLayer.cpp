/*
 * Keeps the process-wide state behind the test hooks and builds the names and messages a
 * replacement uses. A hook is set beforehand and used up by the first call it applies to.
 */
#include "serials/fileLayer.h"

#include <atomic>
#include <utility>

#include "serials/errorTexts.h"

namespace serials::fileLayer {
namespace {
std::optional<Step> injected;
bool damaged = false;
std::atomic<unsigned> temporaries{0};
}  // namespace

void failNextReplaceAt(std::optional<Step> step) { injected = step; }

bool injectedFailure(Step step) {
    // A hook set for a later step stays set while earlier steps ask; an empty one matches no step.
    if (injected != step) return false;
    injected.reset();
    return true;
}

void damageNextReplacement() { damaged = true; }

FileContent asReadBack(FileContent written) {
    if (!std::exchange(damaged, false)) return written;
    const std::string_view bytes = written.bytes();
    // The copy becomes the new holder, so the halved view stays valid: 5 bytes leave 2.
    return FileContent(std::make_shared<FileContent>(written), bytes.substr(0, bytes.size() / 2), written.version());
}

std::string stepFailure(const std::string& path, Step step, long code) {
    // Indexed by Step, so the order must follow the enum.
    static constexpr const char* what[] = {"无法保存：创建临时文件", "无法保存：写入临时文件",
                                           "无法保存：把临时文件写入磁盘", "无法保存：用临时文件替换原文件"};
    return texts::aboutWorkbook(path, texts::systemError(what[static_cast<int>(step)], code));
}

std::string tempPathFor(const std::string& path, long processId) {
    return path + "." + std::to_string(processId) + "-" + std::to_string(++temporaries) + ".tmp";
}

std::string lockPathFor(const std::string& workbookPath) { return workbookPath + ".lock"; }

}  // namespace serials::fileLayer
