#include "workbook/file/fileLayer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "workbook/workbookTexts.h"

namespace serials::fileLayer {
namespace {

struct NoFaults : FaultHook {
} none;  // the product's: nothing fails on purpose
FaultHook* hook = &none;
std::atomic<unsigned> temporaries{0};

std::filesystem::path toPath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// The process id in a leftover's name, `<name>.<id>-<n>.tmp`, when it is one of `name`'s.
std::optional<long> leftoverOf(const std::string& file, const std::string& name) {
    if (file.size() <= name.size() + 5 || file.compare(0, name.size() + 1, name + ".") != 0 ||
        file.compare(file.size() - 4, 4, ".tmp") != 0) {
        return std::nullopt;
    }
    const std::string middle = file.substr(name.size() + 1, file.size() - name.size() - 5);
    const auto dash = middle.find('-');
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 9 &&
               std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1))) {
        return std::nullopt;
    }
    return std::stol(middle.substr(0, dash));
}

}  // namespace

FaultHook& faultHook() { return *hook; }

void setFaultHook(FaultHook* h) { hook = h ? h : &none; }

Replacement::Replacement(Replacement&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      flush_(std::move(other.flush_)),
      done_(std::exchange(other.done_, true)) {}

FileContent Replacement::read() const { return faultHook().readBack(readShared(temp_)); }

void Replacement::flushed() {
    if (!flush_.valid()) return;
    if (const long code = flush_.get()) throw WorkbookError(stepFailure(path_, Step::FlushTemp, code));
}

std::string stepFailure(const std::string& path, Step step, long code) {
    static constexpr const char* what[] = {"无法保存：创建临时文件", "无法保存：写入临时文件",
                                           "无法保存：把临时文件写入磁盘", "无法保存：用临时文件替换原文件"};
    return texts::aboutWorkbook(path, texts::systemError(what[static_cast<int>(step)], code));
}

std::string tempPathFor(const std::string& path, long processId) {
    return path + "." + std::to_string(processId) + "-" + std::to_string(++temporaries) + ".tmp";
}

void sweepLeftovers(const std::string& path, long ownProcessId) {
    const std::filesystem::path target = toPath(path);
    const std::u8string name = target.filename().u8string();
    const std::string plainName(name.begin(), name.end());
    std::error_code error;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::u8string file = it->path().filename().u8string();
        const auto owner = leftoverOf(std::string(file.begin(), file.end()), plainName);
        if (!owner || *owner == ownProcessId || !processGone(*owner)) continue;
        std::error_code ignored;
        std::filesystem::remove(it->path(), ignored);
    }
}

std::string lockPathFor(const std::string& workbookPath) { return identity(workbookPath) + ".lock"; }

}  // namespace serials::fileLayer
