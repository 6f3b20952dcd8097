// The XML layer as the sheet meets it: tokens the same whatever the chunks the inflater hands
// out, texts decoded as writers encode them, and what no spreadsheet holds refused with a cause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/packageParts.h"
#include "workbook/xlsx/stringItem.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlReader.h"
#include "workbook/xlsx/xmlText.h"
#include "workbook/xlsx/zipArchive.h"

namespace {

using xlsx::XmlToken;

// Every token as "kind prefix:name [attributes] text @begin-end".
std::string tokens(const std::string& xml, std::size_t chunk) {
    xlsx::ChunkedBytes bytes(xml, chunk);
    xlsx::XmlReader reader(bytes);
    std::string out;
    for (;;) {
        const XmlToken& t = reader.next();
        if (t.kind == XmlToken::Kind::End) return out;
        // The kind is printed as its number: the expected strings below show 0 for an opening tag,
        // 1 for a closing one, 2 for a self-closed one and 3 for text. Reordering the enum would
        // break them. The attributes are kept raw, with their leading blank.
        out += std::to_string(static_cast<int>(t.kind)) + " " + std::string(t.prefix) + ":" + std::string(t.name) +
               " [" + std::string(t.attributes) + "] " + std::string(t.text) + (t.cdata ? " cdata" : "") + " @" +
               std::to_string(t.begin) + "-" + std::to_string(t.end) + "\n";
    }
}

std::string xmlFailure(const std::string& xml) {
    try {
        // Reads to the end so that a fault late in the document is met too. An accepted document
        // gives an empty string, which contains none of the causes looked for and so fails the
        // test.
        tokens(xml, 7);
    } catch (const xlsx::BadXlsx& e) {
        return e.what();
    }
    return "";
}

TEST(XmlReading, TokensDoNotDependOnHowTheBytesArrive) {
    const char* documents[] = {
        "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"m\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "</row></sheetData></worksheet>",
        "\xEF\xBB\xBF<x:sst xmlns:x=\"m\"><x:si><x:t xml:space='preserve'> a&amp;b </x:t></x:si></x:sst>",
        "<a b=\"x>y\" c='\"'><!-- <not/> a tag --><![CDATA[<c>&amp;</c>]]><?pi ?></a>",
        "<row><c r=\"B2\"/><c r=\"C2\" s=\"3\">\t<v>1.5E+3</v></c></row>",
    };
    for (const char* doc : documents) {
        SCOPED_TRACE(doc);
        // The chunk is larger than each document, so this reading gets it in one piece and serves
        // as the measure for the others.
        const std::string whole = tokens(doc, 1 << 16);
        EXPECT_NE(whole, "");
        // Chunks of 1 cut inside every tag, entity and CDATA mark; the other sizes move the cuts
        // to different places.
        for (std::size_t chunk : {1, 2, 3, 5, 8}) EXPECT_EQ(tokens(doc, chunk), whole) << chunk;
    }
    EXPECT_EQ(tokens("\xEF\xBB\xBF<a/>", 1), "2 :a []  @3-7\n");  // the mark is passed over, offsets kept
    // The end offset is exclusive: the opening tag is 12 bytes, the text takes byte 12, and the
    // closing tag runs from 13 to 19.
    EXPECT_EQ(tokens("<x:c r=\"A1\">1</x:c>", 2), "0 x:c [ r=\"A1\"]  @0-12\n3 : [] 1 @12-13\n1 x:c []  @13-19\n");
}

TEST(XmlReading, WhatNoSheetHoldsIsRefusedWithItsCause) {
    // The UTF-16 cases give their lengths because they hold NULs, and come with and without a byte
    // order mark. The last two put 5 MiB into a single token, once as text and once as an
    // attribute, which the reader must refuse instead of buffering.
    const struct {
        std::string xml, cause;
    } cases[] = {
        {"<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>", "文档类型声明"},
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "UTF-16"},
        {std::string("<\0a\0/\0>\0", 8), "UTF-16"},
        {"<a><b", "XML 不完整"},
        {"<a><!-- never closed", "XML 不完整"},
        {"<a <b>", "XML 标记无效"},
        {"<>", "XML 标记无效"},
        {"<a>" + std::string(5 << 20, 'x') + "</a>", "过长"},  // memory stays bounded
        {"<a b=\"" + std::string(5 << 20, 'x') + "\"/>", "过长"},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that a failure does not print 5 MiB.
        SCOPED_TRACE(c.xml.substr(0, 40));
        EXPECT_NE(xmlFailure(c.xml).find(c.cause), std::string::npos) << xmlFailure(c.xml);
    }
}

TEST(XmlReading, TextsAndAttributesDecodeAsWritersEncode) {
    const struct {
        std::string raw, text;
    } decoded[] = {
        {"a&lt;b&gt;c&amp;d&quot;e&apos;f", "a<b>c&d\"e'f"},
        {"&#24207;&#x5217;&#x53F7;", "序列号"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"A&#0;B", std::string("A\0B", 3)},  // no serial text: refused later, not here
    };
    for (const auto& d : decoded) EXPECT_EQ(xlsx::decodeXml(d.raw), d.text) << d.raw;
    EXPECT_EQ(xlsx::decodeXml("a\tb\nc", true), "a b c");    // attribute values: blanks are spaces
    // A lone surrogate does not throw at this level: it is encoded like any other code point, in
    // three bytes.
    EXPECT_EQ(xlsx::decodeXml("&#xD800;"), "\xED\xA0\x80");  // half a pair: no serial text
    // In turn: a name XML does not define, digits that are not hex, a value above 10FFFF, a bare
    // ampersand, and a reference without digits.
    for (const char* bad : {"&nbsp;", "&#xZZ;", "&#x110000;", "a & b", "&#;"}) {
        EXPECT_THROW(xlsx::decodeXml(bad), xlsx::BadXlsx) << bad;
    }

    // An escape is _x, exactly four hex digits and _, so _x41_ stays as written. Two escaped
    // surrogates join into one character: D83D and DE00 give 10000 + (3D << 10) + 200 = 1F600, in
    // hex.
    const struct {
        const char* raw;
        const char* text;
    } escapes[] = {
        {"A_x002D_1", "A-1"},
        {"_x000D__x000A_", "\r\n"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a pair, escaped unit by unit
        {"_xD800_", "\xED\xA0\x80"},
        {"_x41_ and _xZZZZ_", "_x41_ and _xZZZZ_"},
    };
    for (const auto& e : escapes) EXPECT_EQ(xlsx::unescapeXstring(e.raw), e.text) << e.raw;
    // The flag says whether blanks at the ends are kept; without it they are trimmed.
    EXPECT_EQ(xlsx::cookedText(" \t1 \n", false), "1");
    EXPECT_EQ(xlsx::cookedText(" 1 ", true), " 1 ");

    const std::string attributes = " r=\"A1\" s = '3' x:t=\"s\" t=\"n\"";
    EXPECT_EQ(xlsx::rawAttribute(attributes, "r"), "A1");
    EXPECT_EQ(xlsx::rawAttribute(attributes, "s"), "3");
    // The name must match whole, prefix included: asking for "t" passes over the earlier x:t and
    // finds "n".
    EXPECT_EQ(xlsx::rawAttribute(attributes, "t"), "n");
    EXPECT_EQ(xlsx::rawAttribute(attributes, "x:t"), "s");
    EXPECT_EQ(xlsx::rawAttribute(attributes, "cm"), std::nullopt);
    // No value, no quotes, no closing quote, and no blank before the next attribute. In the last
    // the value of r is itself well formed, yet what follows it is still checked.
    for (const char* bad : {" r", " r=A1", " r=\"A1", " r=\"1\"s=\"2\""}) {
        EXPECT_THROW(xlsx::rawAttribute(bad, "r"), xlsx::BadXlsx) << bad;
    }
}

TEST(XmlReading, StringItemsJoinRunsAndLeaveOutReadings) {
    const struct {
        const char* xml;
        const char* text;
    } items[] = {
        {"<si><t>A-1</t></si>", "A-1"},
        {"<si><r><rPr><b/></rPr><t>A</t></r><r><t xml:space=\"preserve\">-1 </t></r></si>", "A-1 "},
        {"<si><t>序列</t><rPh sb=\"0\" eb=\"2\"><t>ジョレツ</t></rPh><phoneticPr fontId=\"1\"/></si>", "序列"},
        {"<si/>", ""},
        {"<si><t/></si>", ""},
        {"<x:si><x:r><x:t>a</x:t></x:r><x:r><x:t>b</x:t></x:r></x:si>", "ab"},
    };
    for (const auto& item : items) {
        xlsx::ChunkedBytes bytes(item.xml, 3);
        xlsx::XmlReader reader(bytes);
        const XmlToken& first = reader.next();
        // readStringItem() starts just after the opening tag, which the test has already taken. A
        // self-closed <si/> has nothing inside to read, so it must not be called there and the
        // text is empty.
        const std::string text = first.kind == XmlToken::Kind::Open ? xlsx::readStringItem(reader) : "";
        EXPECT_EQ(text, item.text) << item.xml;
    }
}

TEST(XmlReading, PartNamesResolveAsPackagesSayTheyDo) {
    const struct {
        const char* source;
        const char* target;
        const char* part;
    } targets[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/main/book.xml", "../worksheets/./sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"", "/xl/workbook.xml#fragment", "xl/workbook.xml"},
        {"xl/workbook.xml", "../../../x.xml", "x.xml"},
    };
    // Targets are resolved from the folder of the source part, or from the root when they start
    // with a slash. An empty source stands for the package itself. A fragment is dropped, and
    // steps above the root stop there: ../../../x.xml from xl/ gives x.xml.
    for (const auto& t : targets) EXPECT_EQ(xlsx::resolveTarget(t.source, t.target), t.part) << t.target;
    // The key drops the leading slash, lowers the case, decodes %20 and turns backslashes round,
    // so that different spellings of one part name compare equal.
    EXPECT_EQ(xlsx::partKey("/XL/Worksheets/Sheet%201.xml"), "xl/worksheets/sheet 1.xml");
    EXPECT_EQ(xlsx::partKey("xl\\workbook.xml"), "xl/workbook.xml");
}

}  // namespace
