// The compound file container of an .xls: its sector tables, directory and streams, read with
// every sector accounted for (a sector claimed twice, by two chains or by one chain that loops,
// is reported, never followed), and written back with one stream's content replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/file/pieces.h"

namespace serials {

class CompoundFile {
public:
    // `file` must outlive this object. Throws BadWorkbook.
    explicit CompoundFile(std::string_view file);

    // The stream right under the root storage with this name, ASCII letters matched without
    // regard to case.
    std::optional<std::size_t> rootStream(std::u16string_view name) const;
    // The stream's content where it lies in one piece in the file, as most writers leave it.
    std::optional<std::string_view> view(std::size_t entry) const;
    // The stream's content gathered from its sectors.
    std::string read(std::size_t entry) const;

    // The whole file with the content of stream `entry` replaced, as pieces that refer to this
    // file and to `content`. The same length puts the new content in the stream's own sectors
    // and leaves every other byte; any other length lays the container out anew, keeping every
    // directory entry, stream and header field.
    Pieces withStream(std::size_t entry, const Pieces& content) const;

private:
    struct Entry {
        std::string_view raw;  // its 128 bytes in the directory
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0, start = 0;
        std::uint64_t size = 0;
        bool reachable = false;
    };
    struct Extent {
        std::size_t offset, length;
    };
    struct Chain {
        std::vector<std::uint32_t> sectors;  // big or mini sectors, in order
        std::vector<Extent> extents;         // where they lie in the file, worked out once
        bool mini = false;
        std::string fault;  // why the stream cannot be read, when it cannot
    };

    std::size_t sectorOffset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sectorSize_; }
    std::vector<std::uint32_t> walk(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                    std::optional<std::size_t> count, std::vector<int>& owner, int who,
                                    std::size_t limit, int* clash = nullptr) const;
    void readFat();
    void readDirectory();
    void markReachable();
    void readMiniStream();
    void chainStreams();
    std::vector<Extent> extentsOf(const Chain& c, std::size_t size) const;
    const std::vector<Extent>& extents(std::size_t entry) const { return chains_[entry].extents; }
    Pieces patched(std::size_t entry, const Pieces& content) const;
    Pieces rebuilt(std::size_t replaced, const Pieces& content) const;

    std::string_view file_;
    std::size_t sectorSize_ = 512;
    std::size_t sectorsInFile_ = 0;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::vector<int> owner_;  // per big sector: who holds it (0 nobody)
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> miniContainer_;  // the root entry's chain: the mini stream's sectors
    std::size_t miniStreamSize_ = 0;
    std::vector<Chain> chains_;  // per directory entry
};

}  // namespace serials
