// The workbook's shared strings, held as one block of text: cells of type "s" name them by index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/zipArchive.h"

namespace xlsx {

class SharedStrings {
public:
    SharedStrings() = default;  // a workbook without any
    // Throws BadXlsx.
    SharedStrings(const ZipArchive& zip, const ZipEntry& part);

    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(texts_).substr(begin, ends_[i] - begin);
    }
    std::string text(std::size_t i) const { return std::string(at(i)); }
    // The texts of the strings `sortedIndices` (ascending).
    std::vector<std::string> texts(const std::vector<std::uint32_t>& sortedIndices) const {
        std::vector<std::string> out;
        for (std::uint32_t i : sortedIndices) out.push_back(text(i));
        return out;
    }
    // The indices of the strings that read `text`.
    std::vector<std::uint32_t> find(std::string_view text) const;
    // The first string that reads "1": a text flag can name it and leave this part as it is.
    std::optional<std::uint32_t> one() const { return one_; }

private:
    void read(ByteSource& stream);

    std::string texts_;
    std::vector<std::size_t> ends_;
    std::optional<std::uint32_t> one_;
};

}  // namespace xlsx
