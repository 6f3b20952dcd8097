// Texts for the library: zero-terminated ANSI bytes in the 255-byte buffers the library's
// texts travel in. A text that does not fit, or that the ANSI code page cannot represent, is
// refused rather than sent cut or mangled.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

inline constexpr std::size_t LibraryTextCapacity = 255;  // 254 bytes and the terminator

enum class TextRefusal { TooLong, Unrepresentable };

class LibraryText {
public:
    // Copies `ansi` (bytes already in the ANSI code page) into the buffer; refuses more than
    // 254 bytes and embedded zero bytes (the library would see a shorter text).
    static std::variant<LibraryText, TextRefusal> fromAnsi(std::string_view ansi);

    const char* c_str() const { return buffer_.data(); }
    std::size_t size() const { return size_; }

private:
    std::array<char, LibraryTextCapacity> buffer_{};
    std::size_t size_ = 0;
};

// The text up to the first zero byte within a buffer of at most `capacity` bytes.
std::string_view textInBuffer(const char* buffer, std::size_t capacity);

#ifdef _WIN32
// Converts `text` to the system's ANSI code page and copies it into a buffer.
std::variant<LibraryText, TextRefusal> toLibraryText(std::wstring_view text);
#endif
