/*
 * Gathers an item's text by pulling tokens from the reader until the item's own end tag.
 * readStringItem finds the <t> elements, readElementText collects each one's decoded content, and
 * cookedText trims and unescapes it. Both readers expect the Open token to be consumed already.
 */
#include "workbook/xlsx/stringItem.h"

#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

// Far above the 32767 characters a cell holds: a longer string is a crafted one.
constexpr std::size_t kMaxString = 1 << 20;

bool preserves(std::string_view attributes) { return rawAttribute(attributes, "xml:space") == "preserve"; }

}  // namespace

std::string cookedText(std::string decoded, bool preserve) {
    if (!preserve) {
        std::size_t first = 0, last = decoded.size();
        while (first < last && isXmlBlank(decoded[first])) ++first;
        while (last > first && isXmlBlank(decoded[last - 1])) --last;
        decoded = decoded.substr(first, last - first);
    }
    // Unescaping comes after the trim, so a blank written as _x0020_ survives it.
    return unescapeXstring(decoded);
}

std::string readElementText(XmlReader& xml) {
    std::string out;
    for (;;) {
        const XmlToken& t = xml.next();
        switch (t.kind) {
        case XmlToken::Kind::Text:
            out += t.cdata ? std::string(t.text) : decodeXml(t.text);
            if (out.size() > kMaxString) failDamaged("单元格中的文字过长");
            break;
        // A nested element is passed over whole, so the next Close is this element's own.
        case XmlToken::Kind::Open: xml.skipElement(); break;
        case XmlToken::Kind::Close: return out;
        case XmlToken::Kind::End: failDamaged("XML 不完整");
        case XmlToken::Kind::SelfClosed: break;
        }
    }
}

std::string readStringItem(XmlReader& xml) {
    std::string out;
    for (std::size_t depth = 1; depth > 0;) {
        const XmlToken& t = xml.next();
        switch (t.kind) {
        case XmlToken::Kind::Open:
            if (t.name == "rPh") {
                xml.skipElement();
            } else if (t.name == "t") {
                // Read before readElementText moves the reader on, as t may refer to the reader's
                // current token.
                const bool preserve = preserves(t.attributes);
                out += cookedText(readElementText(xml), preserve);
                if (out.size() > kMaxString) failDamaged("单元格中的文字过长");
            } else {
                // Wrappers such as <r> only deepen the count; <t> never does, its end tag being
                // consumed by readElementText. Two runs "a" and "b" take depth 1, 2, 1, 2, 1, 0
                // and give "ab".
                ++depth;
            }
            break;
        case XmlToken::Kind::Close: --depth; break;
        case XmlToken::Kind::End: failDamaged("XML 不完整");
        default: break;
        }
    }
    return out;
}

}  // namespace xlsx
