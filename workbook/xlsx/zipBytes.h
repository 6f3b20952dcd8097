// Little-endian fields of zip records. Callers check that the bytes are there first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xlsx {

// Reads from the highest address down, so the last byte ends up most significant: 50 4B 03 04
// gives 0x04034b50. The unsigned char cast keeps bytes from 0x80 up from sign-extending over the
// rest of the value.
inline std::uint64_t leBytes(std::string_view b, std::size_t at, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}
inline std::uint16_t le16(std::string_view b, std::size_t at) { return static_cast<std::uint16_t>(leBytes(b, at, 2)); }
inline std::uint32_t le32(std::string_view b, std::size_t at) { return static_cast<std::uint32_t>(leBytes(b, at, 4)); }
inline std::uint64_t le64(std::string_view b, std::size_t at) { return leBytes(b, at, 8); }

// Overwrites bytes that must already exist; the string never grows. Bits of v beyond width are
// dropped silently, so range checks belong to the caller.
inline void putLe(std::string& b, std::size_t at, std::uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i, v >>= 8) b[at + i] = static_cast<char>(v & 0xFF);
}

namespace zipSig {
inline constexpr std::uint32_t local = 0x04034b50, central = 0x02014b50, end = 0x06054b50;
inline constexpr std::uint32_t end64 = 0x06064b50, locator64 = 0x07064b50;
}  // namespace zipSig

// In a 32-bit zip size or offset, all ones means the real value sits in a ZIP64 field.
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kMax16 = 0xFFFF;

// The general-purpose flag bits that matter here.
inline constexpr std::uint16_t kEncryptedFlag = 0x0001, kDescriptorFlag = 0x0008;

}  // namespace xlsx
