// Little-endian fields of the container and the record stream, read and written in place.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace serials {

// The file's fields are little-endian, as is every machine the console and its tests run on:
// a field is read in one load.
static_assert(std::endian::native == std::endian::little);
template <class T>
inline T leField(std::string_view b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

inline std::uint16_t le16(std::string_view b, std::size_t at) { return leField<std::uint16_t>(b, at); }
inline std::uint32_t le32(std::string_view b, std::size_t at) { return leField<std::uint32_t>(b, at); }
inline std::uint64_t le64(std::string_view b, std::size_t at) { return leField<std::uint64_t>(b, at); }

inline void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

inline void put64(std::string& b, std::size_t at, std::uint64_t v) {
    put32(b, at, static_cast<std::uint32_t>(v));
    put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void append16(std::string& b, std::uint32_t v) {
    b.append(2, '\0');
    put16(b, b.size() - 2, v);
}

inline void append32(std::string& b, std::uint32_t v) {
    b.append(4, '\0');
    put32(b, b.size() - 4, v);
}

}  // namespace serials
