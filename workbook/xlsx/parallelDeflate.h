// A zip entry's bytes deflated anew on several threads, as they arrive: cut into blocks, each
// deflated alone with the 32 KiB of input before it as its dictionary and ended on a byte boundary
// (the last one ends the stream), so that the blocks' output joined in order is one raw deflate
// stream. Only a few blocks are in flight at a time, so memory stays flat however long the part.
// Each block's output is inflated again by the worker that made it, from its window, and compared
// with its input; the windows and the order are checked as the blocks are joined: the stream
// handed back inflates to exactly the bytes handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "workbook/xlsx/byteSource.h"

namespace xlsx {

// The input of one block and the window before it.
constexpr std::size_t kDeflateBlock = 256 << 10;
constexpr std::size_t kDeflateWindow = 32 << 10;

struct DeflatedPart {
    std::string data;  // raw deflate
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Everything `part` hands out, deflated. Workers as the machine has cores, up to four; with one,
// blocks are deflated as they come. Throws BadXlsx (from `part`), MarkMismatch (a block that does
// not inflate back to its input); no worker outlives the call.
DeflatedPart deflatePart(ByteSource& part);

}  // namespace xlsx
