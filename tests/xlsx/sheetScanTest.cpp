// The sheet scan reads the cells writers write most by their shape and everything else token by
// token: both ways must read a row alike. Each sheet below is read as written and as the general
// way alone would take it (a tab where a tag has a blank, which no shape takes: the same bytes in
// the same places; and a blank before the '>' of each content tag), whatever the chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/sheetScanner.h"
#include "workbook/xlsx/xlsxTexts.h"

namespace {

// Every row as the scan reads it, one line a cell; with `places`, where each lies in the part.
std::string scanned(const std::string& xml, std::size_t chunk, bool watch, bool places) {
    xlsx::ChunkedBytes bytes(xml, chunk);
    const xlsx::SharedStrings none;
    xlsx::SheetScanner scanner(bytes, none);
    if (watch) scanner.watch(0, 2);
    std::string out;
    xlsx::ScannedRow row;
    try {
        while (scanner.next(row)) {
            out += "row " + std::to_string(row.number) + " " + row.prefix;
            if (places) out += " @" + std::to_string(row.flagPlace);
            out += "\n";
            for (const xlsx::ScannedCell& c : row.cells) {
                std::string attributes = c.attributes;
                for (char& ch : attributes) ch = ch == '\t' ? ' ' : ch;
                out += "  " + std::to_string(c.col) + " " + std::to_string(static_cast<int>(c.value.kind)) + " " +
                       std::to_string(c.value.number) + " [" + c.value.text + "] t=" + c.type + " " + c.prefix +
                       (c.formula ? " f" : "") + (c.shared ? " s" + std::to_string(*c.shared) : "");
                if (places) out += " [" + attributes + "] @" + std::to_string(c.begin) + "-" + std::to_string(c.end);
                out += "\n";
            }
        }
    } catch (const xlsx::BadXlsx& e) {
        out += std::string("refused: ") + e.what() + "\n";
    }
    return out;
}

// `xml` with a tab for each blank inside a tag: no tag is then of a shape the scan reads by itself.
std::string tabbed(std::string xml) {
    bool inTag = false;
    char quote = 0;
    for (char& c : xml) {
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (inTag && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (inTag && c == ' ') {
            c = '\t';
        }
    }
    return xml;
}

// `xml` with a blank before the '>' of each tag without attributes: no content is of a plain shape.
std::string spaced(const std::string& xml) {
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '>' && i > 0 && xml[i - 1] != '"' && xml[i - 1] != '\'' && xml[i - 1] != '/' && xml[i - 1] != '-' &&
            xml[i - 1] != '?' && xml[i - 1] != ']') {
            const std::size_t lt = xml.rfind('<', i);
            if (xml.find(' ', lt) > i) out += ' ';
        }
        out += c;
    }
    return out;
}

TEST(SheetScan, CellsOfTheCommonShapeReadAsTheGeneralWayReadsThem) {
    const std::string head = "<worksheet xmlns=\"m\"><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    const char* rows[] = {
        // as openpyxl writes them
        "<row r=\"1\"><c r=\"A1\" t=\"n\"><v>2024000001</v></c><c r=\"B1\" t=\"n\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>&#22411;-1</t></is></c><c r=\"D1\" s=\"1\" t=\"n\"><v>45000</v></c></row>",
        // as Excel writes them: spans, prefixed attributes, shared strings cut out, self-closed cells
        "<row r=\"2\" spans=\"1:4\" x14ac:dyDescent=\"0.25\"><c r=\"A2\" s=\"3\"><v>007</v></c><c r=\"B2\" s=\"4\"/>"
        "<c r=\"C2\" t=\"str\"><f>1+1</f><v>2</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>",
        // prefixed elements, a row's end with its prefix
        "<x:row r=\"3\"><x:c r=\"A3\"><x:v>5</x:v></x:c><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>a</x:t></x:is></x:c>"
        "<x:c r=\"C3\"><x:v>0</x:v></x:c></x:row>",
        // no r attributes; a self-closed row; numbers the general parse makes
        "<row><c><v>-12</v></c><c/><c><v>1.5E+3</v></c><c><v> 9 </v></c></row><row r=\"6\"/>",
        // what only the general way reads: entities, a quoted '>', single quotes, a comment, CDATA, blanks
        "<row r=\"7\"><c r=\"A7\" t=\"str\"><v>a&amp;b</v></c><c r='B7'><v>1</v></c>"
        "<c r=\"C7\" x:y=\"p>q\"><!-- c --><v>2</v></c><c r=\"D7\"><v><![CDATA[3]]></v></c></row>\n"
        "<row r=\"8\" >\n <c r=\"A8\" ><v>8</v></c>\n <c r=\"C8\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x </t></is></c>\n</row>",
        // damage: a cell out of its row, out of order, a row number that is none
        "<row r=\"9\"><c r=\"A10\"><v>1</v></c></row>",
        "<row r=\"9\"><c r=\"B9\"><v>1</v></c><c r=\"A9\"><v>1</v></c></row>",
        "<row r=\"x\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"9\"><c r=\"A9\"><v>1</v></row>",
        "<row r=\"9\"><c r=\"A9\" t=\"n\"><v>one</v></c></row>",
    };
    for (const char* r : rows) {
        const std::string xml = head + r + tail;
        SCOPED_TRACE(xml);
        for (bool watch : {false, true}) {
            const std::string want = scanned(tabbed(xml), 1 << 16, watch, true);
            EXPECT_NE(want, "");
            for (std::size_t chunk : {1, 3, 7, 64, 1 << 16}) {
                SCOPED_TRACE(chunk);
                EXPECT_EQ(scanned(xml, chunk, watch, true), want);
                EXPECT_EQ(scanned(spaced(xml), chunk, watch, false), scanned(xml, chunk, watch, false));
            }
        }
    }
}

}  // namespace
