// Bytes that arrive in chunks: an inflating zip entry, or bytes at hand.
#pragma once

#include <cstddef>
#include <string_view>

namespace xlsx {

class ByteSource {
public:
    // The next chunk, valid until the next call; empty at the end. Throws BadXlsx.
    virtual std::string_view more() = 0;

protected:
    ~ByteSource() = default;
};

// Bytes at hand, handed out in chunks of a given size (tests cut them small).
class ChunkedBytes final : public ByteSource {
public:
    explicit ChunkedBytes(std::string_view bytes, std::size_t chunk = 1 << 16) : bytes_(bytes), chunk_(chunk) {}
    std::string_view more() override {
        const std::string_view out = bytes_.substr(0, chunk_);
        bytes_.remove_prefix(out.size());
        return out;
    }

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

}  // namespace xlsx
