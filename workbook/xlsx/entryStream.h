// One zip entry's bytes, inflated a chunk at a time (stored entries handed out as they are), never
// more than its stated size and never past a bound: a sheet is read through this, never whole.
// At the end the size and CRC-32 must be what the central directory says. A sheet is inflated
// (and its CRC summed) on a thread of its own a few chunks ahead of the reader, where the machine
// has a second core: the chunks and the faults come to the reader in the same order either way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/zipArchive.h"

namespace xlsx {

// How far a part may inflate: held parts far less than the sheet, which is only streamed.
enum class PartKind { Small, SharedStrings, Sheet };
std::uint64_t inflateLimit(PartKind kind);

class EntryStream final : public ByteSource {
public:
    // Throws BadXlsx for an entry that cannot be read: encrypted, an unknown method, or stated to
    // inflate past the bound of its kind.
    EntryStream(const ZipArchive& zip, const ZipEntry& entry, PartKind kind);
    ~EntryStream();
    EntryStream(const EntryStream&) = delete;
    EntryStream& operator=(const EntryStream&) = delete;

    // Throws BadXlsx for damaged or truncated data, a wrong size or CRC.
    std::string_view more() override;
    // Reads to the end, for the size and CRC check.
    void drain();

private:
    // The next chunk of up to `size` bytes inflated into `buffer` (or the stored bytes' next),
    // checked: the work the reader's thread or the one ahead of it does.
    std::string_view produce(std::string& buffer, std::size_t size);
    std::string_view finish();
    [[noreturn]] void fail(std::string text);

    struct Inflater;
    struct Ahead;
    const ZipEntry& entry_;
    std::string_view in_;  // the stored bytes not yet taken
    std::unique_ptr<Inflater> inflater_;
    std::string buffer_;
    std::uint64_t out_ = 0;     // inflated so far
    std::uint64_t handed_ = 0;  // handed to the reader so far
    std::uint32_t crc_ = 0;
    bool done_ = false;
    std::optional<std::string> failure_;
    std::unique_ptr<Ahead> ahead_;  // last: its thread stops before the rest goes
};

// Reads a whole (small) entry into memory. Throws BadXlsx.
std::string readEntry(const ZipArchive& zip, const ZipEntry& entry, PartKind kind);

}  // namespace xlsx
