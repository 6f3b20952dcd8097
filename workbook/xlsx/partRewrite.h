// A zip entry's bytes with a few spans replaced, deflated as they inflate: the sheet part is
// rewritten this way without ever being held whole. The deflate runs on several threads, a block
// at a time (parallelDeflate.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workbook/xlsx/byteSource.h"

namespace xlsx {

struct PartEdit {
    std::uint64_t begin = 0, end = 0;  // the span replaced; begin == end inserts
    std::string text;
};

struct DeflatedPart {
    std::string data;  // raw deflate
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// `edits` in order, none overlapping. Throws BadXlsx (from `part`).
DeflatedPart deflateEdited(ByteSource& part, const std::vector<PartEdit>& edits);

}  // namespace xlsx
