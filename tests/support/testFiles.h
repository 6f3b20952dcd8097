// Files and folders for the engine's tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace testfiles {

inline std::filesystem::path toPath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }
inline std::string fromPath(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return {u.begin(), u.end()};
}

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    // Test processes run side by side, so the folder is one this process created itself: a name
    // another process took is passed over, never emptied.
    TempFolder() {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
        for (;;) {
            path_ = base / ("serials-test-" + std::to_string(clock) + "-" + std::to_string(++counter));
            if (std::filesystem::create_directory(path_)) return;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return fromPath(path_ / toPath(name)); }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.insert(fromPath(e.path().filename()));
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(toPath(path), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(toPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testfiles
