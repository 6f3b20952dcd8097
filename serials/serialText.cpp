/*
 * Decodes a text as UTF-8 one character at a time and stops with false at the first byte or code
 * point that breaks the rules.
 */
#include "serials/serialText.h"

namespace serials {

bool isSerialText(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0 marks a byte that cannot start a character: a continuation byte, or 0xC0 and 0xC1.
        const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (n == 0 || lead > 0xF4 || text.size() - i < n) return false;
        // Keeps the lead byte's payload bits: E5 BA 8F gives 0x5, then 0x17A, then 0x5E8F.
        char32_t c = lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = c << 6 | (b & 0x3F);
        }
        // The shortest form only, no surrogate (a lone half of a pair), nothing past U+10FFFF.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return false;
        i += n;
    }
    return true;
}

}  // namespace serials
