/*
 * Converts text between UTF-8 and UTF-16 without reporting errors for malformed input. toUtf8
 * feeds code units one at a time to a Utf8Builder, which holds a high surrogate back in high_
 * until the next unit shows whether it has a pair. After the last unit finish() has to run, or a
 * held surrogate is never written.
 */
#include "common/utf16.h"

namespace {

// The lead byte's top bits give the length and each later byte carries six bits: 0x4E2D becomes E4
// B8 AD.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// A surrogate without its other half is kept as it is stored, in UTF-8's form for its code point:
// the text is then no valid UTF-8, which tells it from every text that is.
void Utf8Builder::put(char16_t c) {
    if (high_) {
        if (c >= 0xDC00 && c < 0xE000) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            appendUtf8(out_, 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (c - 0xDC00));
            high_ = 0;
            return;
        }
        // The held unit goes out first to keep the order; `c` then runs through the tests below,
        // since it may itself open a pair.
        appendUtf8(out_, high_);
        high_ = 0;
    }
    if (c >= 0xD800 && c < 0xDC00) {
        high_ = c;
    } else if (c < 0x80) {
        out_ += static_cast<char>(c);
    } else {
        appendUtf8(out_, c);
    }
}

void Utf8Builder::finish() {
    if (high_) appendUtf8(out_, high_);
    high_ = 0;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The bound on i + k stops a sequence cut off at the end of the text from reading past it.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // A lone surrogate that toUtf8 wrote as three bytes comes back here as the same single
            // unit.
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    Utf8Builder text(out);
    for (const char16_t c : utf16) text.put(c);
    text.finish();
    return out;
}
