#include "trace/quotedText.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "trace/codePage.h"
#include "trace/traceTexts.h"

namespace trace {
namespace {

void escapeByte(std::string& out, unsigned char c) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
}

// Decoded text (UTF-8): ASCII outside the printable range, the quote and the backslash escaped.
void appendDecoded(std::string& out, std::string_view utf8) {
    for (unsigned char c : utf8) {
        if (c < 0x80 && (c < 0x20 || c == 0x7F || c == '"' || c == '\\'))
            escapeByte(out, c);
        else
            out += static_cast<char>(c);
    }
}

bool plainAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    return true;
}

}  // namespace

std::string quoteCodePageText(std::string_view bytes, unsigned codePage) {
    std::string out = "\"";
    if (plainAscii(bytes)) {
        // Digits and names, most of what the console sends: nothing to decode.
        out += bytes;
    } else if (const auto decoded = decodeCodePage(bytes, codePage)) {
        appendDecoded(out, *decoded);
    } else {
        // Character by character: a byte that starts none (one or two bytes long) is shown raw.
        for (std::size_t i = 0; i < bytes.size();) {
            std::size_t taken = 0;
            for (std::size_t length = 1; length <= 2 && i + length <= bytes.size() && !taken; ++length) {
                if (const auto one = decodeCodePage(bytes.substr(i, length), codePage)) {
                    appendDecoded(out, *one);
                    taken = length;
                }
            }
            if (!taken) escapeByte(out, static_cast<unsigned char>(bytes[i])), taken = 1;
            i += taken;
        }
    }
    return out + "\"";
}

std::string quoteUtf8(std::string_view utf8) {
    std::string out = "\"";
    appendDecoded(out, utf8);
    return out + "\"";
}

std::string describeText(const char* text, unsigned codePage) {
    if (!text) return texts::nullText;
    const std::size_t length = std::strlen(text);
    if (length <= ShownTextBytes) return quoteCodePageText(std::string_view(text, length), codePage);
    return quoteCodePageText(std::string_view(text, ShownTextBytes), codePage) + " +" +
           std::to_string(length - ShownTextBytes) + texts::bytesMore;
}

}  // namespace trace
