/*
 * Copies text into the fixed buffer handed to the library, and finds the end of text held in such
 * a buffer.
 */
#include "device/libraryText.h"

#include <cstring>

std::variant<LibraryText, TextRefusal> LibraryText::fromAnsi(std::string_view ansi) {
    if (ansi.find('\0') != std::string_view::npos) return TextRefusal::Unrepresentable;
    // 254 bytes pass and 255 are refused, which leaves room for the terminator.
    if (ansi.size() > LibraryTextCapacity - 1) return TextRefusal::TooLong;
    LibraryText text;
    std::memcpy(text.buffer_.data(), ansi.data(), ansi.size());
    text.buffer_[ansi.size()] = '\0';
    text.size_ = ansi.size();
    return text;
}

std::string_view textInBuffer(const char* buffer, std::size_t capacity) {
    const void* zero = std::memchr(buffer, 0, capacity);
    // Without a zero byte the view covers the whole capacity.
    return {buffer, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : capacity};
}
