// The texts inside XML: attribute values, entities and character references, and the _xHHHH_
// escapes spreadsheet strings carry for characters XML cannot hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xlsx {

// XML's blanks: space, tab, carriage return, line feed.
inline bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// `s` without the XML blanks around it.
inline std::string_view trimmedXml(std::string_view s) {
    while (!s.empty() && isXmlBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One attribute of a tag's raw attributes, its value as it stands.
struct XmlAttribute {
    std::string_view prefix, name, raw;
};
// The attribute at `at` (blanks before it passed over), `at` moved past it; false at the end.
// Throws BadXlsx when the attributes do not parse.
bool nextAttribute(std::string_view attributes, std::size_t& at, XmlAttribute& out);
// Each attribute of a tag's raw attributes: visit(prefix, name, raw). Throws BadXlsx.
template <class Visit>
void forEachAttribute(std::string_view attributes, const Visit& visit) {
    XmlAttribute a;
    for (std::size_t at = 0; nextAttribute(attributes, at, a);) visit(a.prefix, a.name, a.raw);
}
// The raw value of the attribute with this qualified name ("r", "xml:space"); nullopt when absent.
std::optional<std::string_view> rawAttribute(std::string_view attributes, std::string_view qualifiedName);
// The attribute's value, decoded.
std::optional<std::string> attribute(std::string_view attributes, std::string_view qualifiedName);

// Text with its entities and character references replaced; in an attribute value, blanks are
// spaces as XML says. Throws BadXlsx for an unknown entity or a reference to no character.
std::string decodeXml(std::string_view raw, bool inAttribute = false);
// Appends the UTF-8 bytes of `c`; a lone surrogate gets its three bytes, which no serial text
// holds (isSerialText refuses them).
void appendUtf8(std::string& out, char32_t c);
// Replaces the _xHHHH_ escapes of a spreadsheet string by the UTF-16 units they name.
std::string unescapeXstring(std::string_view text);

}  // namespace xlsx
