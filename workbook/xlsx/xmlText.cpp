#include "workbook/xlsx/xmlText.h"

#include <charconv>

#include "workbook/xlsx/xlsxTexts.h"

namespace xlsx {
namespace {

struct Entity {
    std::string_view name;
    char value;
};
constexpr Entity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};

std::optional<char32_t> hexUnit(std::string_view text, std::size_t at) {  // "_xHHHH_" at `at`
    if (text.size() - at < 7 || text.compare(at, 2, "_x") != 0 || text[at + 6] != '_') return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + at + 2, text.data() + at + 6, value, 16);
    if (error != std::errc() || end != text.data() + at + 6) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

bool nextAttribute(std::string_view a, std::size_t& i, XmlAttribute& out) {
    while (i < a.size() && isXmlBlank(a[i])) ++i;
    if (i == a.size()) return false;
    const std::size_t nameStart = i;
    while (i < a.size() && a[i] != '=' && !isXmlBlank(a[i])) ++i;
    const std::string_view name = a.substr(nameStart, i - nameStart);
    while (i < a.size() && isXmlBlank(a[i])) ++i;
    if (name.empty() || i == a.size() || a[i] != '=') failDamaged("XML 属性无效");
    ++i;
    while (i < a.size() && isXmlBlank(a[i])) ++i;
    if (i == a.size() || (a[i] != '"' && a[i] != '\'')) failDamaged("XML 属性无效");
    const char quote = a[i++];
    const std::size_t close = a.find(quote, i);
    if (close == std::string_view::npos) failDamaged("XML 属性无效");
    const std::size_t colon = name.find(':');
    out.prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    out.name = colon == std::string_view::npos ? name : name.substr(colon + 1);
    out.raw = a.substr(i, close - i);
    i = close + 1;
    if (i < a.size() && !isXmlBlank(a[i])) failDamaged("XML 属性无效");
    return true;
}

std::optional<std::string_view> rawAttribute(std::string_view attributes, std::string_view qualifiedName) {
    std::optional<std::string_view> found;
    const std::size_t colon = qualifiedName.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
    const std::string_view name = colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
    forEachAttribute(attributes, [&](std::string_view p, std::string_view n, std::string_view raw) {
        if (!found && p == prefix && n == name) found = raw;
    });
    return found;
}

std::optional<std::string> attribute(std::string_view attributes, std::string_view qualifiedName) {
    const auto raw = rawAttribute(attributes, qualifiedName);
    if (!raw) return std::nullopt;
    return decodeXml(*raw, true);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string decodeXml(std::string_view raw, bool inAttribute) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c != '&') {
            out += inAttribute && isXmlBlank(c) ? ' ' : c;
            ++i;
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos) failDamaged("XML 中有未结束的实体");
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        i = semi + 1;
        if (name.starts_with('#')) {
            const bool hex = name.size() > 1 && (name[1] == 'x');
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF)
                failDamaged("XML 中有无效的字符引用");
            appendUtf8(out, static_cast<char32_t>(code));
            continue;
        }
        bool known = false;
        for (const Entity& e : kEntities) {
            if (e.name == name) {
                out += e.value;
                known = true;
            }
        }
        if (!known) failDamaged("XML 中有未知的实体");
    }
    return out;
}

std::string unescapeXstring(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto unit = hexUnit(text, i);
        if (!unit) {
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t c = *unit;
        if (c >= 0xD800 && c < 0xDC00) {  // a pair escaped as two units
            if (const auto low = hexUnit(text, i); low && *low >= 0xDC00 && *low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace xlsx
