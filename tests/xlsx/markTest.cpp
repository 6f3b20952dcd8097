// The list's answers and the mark, on packages made in the test: the flag written in the form its
// cell and its column call for, every row of the serial marked, and a marked file that does not
// read back as it should caught before it could replace anything.
#include <gtest/gtest.h>

#include "tests/xlsx/tinyZip.h"
#include "workbook/serialBook.h"
#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/xlsxMarkPlan.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipArchive.h"

namespace {

using serials::FlagState;
using serials::SerialStatus;

// Each mark test here takes the same path: row() and book() build a package in memory, a MarkPlan
// works out the marked file, verify() checks it, and sheetXml() or a fresh SerialSheet::parse()
// reads it back. Expected rows are built with row() as well and sought verbatim in the marked XML,
// so attribute order, quotes and the neighbouring cells count as much as the flag. The list test
// stops at the parse and checks the answers alone.
const std::string kHeader =
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>序列号</t></is></c>"
    "<c r=\"B1\" t=\"inlineStr\"><is><t>标志</t></is></c></row>";

// The serial cell always carries style 9, which the cases without a flag cell expect to find on
// the cell the mark adds. `flagCell` and `more` are raw XML put in as they stand: an empty
// `flagCell` gives a row with no B cell at all, which is not the same as a blank one.
std::string row(int n, const std::string& serial, const std::string& flagCell, const std::string& more = "") {
    return "<row r=\"" + std::to_string(n) + "\"><c r=\"A" + std::to_string(n) + "\" s=\"9\" t=\"inlineStr\"><is><t>" +
           serial + "</t></is></c>" + flagCell + more + "</row>";
}

// The header takes row 1, so callers number their rows from 2. `strings` becomes the shared string
// table, and a cell with t="s" names its text by position in it, from 0.
std::string book(const std::string& rows, const std::vector<std::string>& strings = {}) {
    return tinyzip::zip(tinyzip::xlsxParts(kHeader + rows, strings));
}

// The entry found is dereferenced unchecked, so `file` must be a package that holds sheet1 under
// this very name, as those from book() do.
std::string sheetXml(const std::string& file) {
    const xlsx::ZipArchive zip(file);
    return xlsx::readEntry(zip, *zip.find("xl/worksheets/sheet1.xml"), xlsx::PartKind::Sheet);
}

TEST(XlsxList, AnswersAsTheXlsEngineDoes) {
    const std::string file = book(
        row(2, "A", "<c r=\"B2\"><v>1</v></c>") +      // burned
            row(3, "B", "<c r=\"B3\"><v>0</v></c>") +  // free
            row(4, "A", "<c r=\"B4\"><v>0</v></c>") +  // its serial is burned
            row(5, "C", "") +                          // no flag cell
            "<row r=\"6\"><c r=\"A6\"><v>0.57999999999999996</v></c><c r=\"B6\" t=\"s\"><v>0</v></c></row>" +
            row(7, "N_x0000_UL", "<c r=\"B7\"><v>0</v></c>") +  // no serial text
            "<row r=\"8\"><c r=\"B8\"><v>0</v></c></row>" +     // no serial
            row(9, "E", "<c r=\"B9\" t=\"e\"><v>#N/A</v></c>") + row(10, "T", "<c r=\"B10\" t=\"b\"><v>1</v></c>") +
            "<row r=\"11\"><c r=\"A11\"><v>1E+20</v></c><c r=\"B11\"><v>1.0000000000000002</v></c></row>",
        {"1"});
    const auto sheet = serials::SerialSheet::parse(file, "book.xlsx");
    EXPECT_EQ(sheet.firstFree(), "B");
    const serials::SheetStats s = sheet.stats();
    EXPECT_EQ(std::vector<std::size_t>({s.rows, s.free, s.burned, s.empty, s.notSerials}),
              std::vector<std::size_t>({8, 4, 2, 2, 1}));
    const struct {
        const char* serial;
        std::optional<std::string> flag;
        SerialStatus status;
        std::size_t count;
    } asked[] = {
        {"A", "1", SerialStatus::Burned, 2},
        {"B", "0", SerialStatus::Free, 1},
        {"C", "", SerialStatus::Free, 1},
        {"0.58", "1", SerialStatus::Burned, 1},
        {"E", "", SerialStatus::Free, 1},
        {"T", "TRUE", SerialStatus::Free, 1},
        {"100000000000000000000", "1.0000000000000002", SerialStatus::Free, 1},
        {"0.57999999999999996", std::nullopt, SerialStatus::Absent, 0},
        {"", std::nullopt, SerialStatus::Absent, 0},
    };
    for (const auto& a : asked) {
        SCOPED_TRACE(a.serial);
        EXPECT_EQ(sheet.flagOf(a.serial), a.flag);
        EXPECT_EQ(sheet.statusOf(a.serial), a.status);
        EXPECT_EQ(sheet.count(a.serial), a.count);
    }
    // The serials left: B, T and 100000000000000000000 (C and E have no flag).
    EXPECT_EQ(serials::SerialSheet::parse(file, "book.xlsx").freeCount(), 3u);
    ASSERT_EQ(sheet.rows().size(), 8u);
    EXPECT_EQ(sheet.rows()[4].serial, "0.58");
    EXPECT_EQ(sheet.rows()[4].state, FlagState::Burned);
}

// The flag cell of serial "S" in row 2, the column's other flags, the shared strings, and the
// cell the mark must write.
struct FlagCase {
    const char* name;
    // An empty `cell` leaves row 2 without a flag cell. `otherFlags` is the flag cell of row 3,
    // which shows the form the rest of the column uses.
    std::string cell, otherFlags;
    std::vector<std::string> strings;
    // The whole cell as it must stand in the marked sheet, compared character by character.
    std::string written;
};

TEST(XlsxMark, WritesTheFlagInTheFormItsCellAndColumnCallFor) {
    const std::string numbers = "<c r=\"B3\" s=\"5\"><v>0</v></c>";
    const std::string texts = "<c r=\"B3\" s=\"5\" t=\"inlineStr\"><is><t>0</t></is></c>";
    const FlagCase cases[] = {
        {"number", "<c r=\"B2\" s=\"4\"><v>0</v></c>", texts, {}, "<c r=\"B2\" s=\"4\"><v>1</v></c>"},
        {"shared text, a 1 among the strings",
         "<c r=\"B2\" s=\"4\" t=\"s\"><v>0</v></c>",
         numbers,
         {"x", "y", "1"},
         "<c r=\"B2\" s=\"4\" t=\"s\"><v>2</v></c>"},
        {"shared text, no 1",
         "<c r=\"B2\" s=\"4\" t=\"s\"><v>0</v></c>",
         numbers,
         {"x"},
         "<c r=\"B2\" s=\"4\" t=\"inlineStr\"><is><t>1</t></is></c>"},
        {"inline text",
         "<c r=\"B2\" t=\"inlineStr\"><is><r><t>no</t></r></is></c>",
         numbers,
         {},
         "<c r=\"B2\" t=\"inlineStr\"><is><t>1</t></is></c>"},
        {"truth value, numbers around", "<c r=\"B2\" t=\"b\"><v>0</v></c>", numbers, {}, "<c r=\"B2\"><v>1</v></c>"},
        {"error with metadata, texts around",
         "<c r=\"B2\" t=\"e\" cm=\"1\" vm=\"2\"><v>#N/A</v></c>",
         texts,
         {},
         "<c r=\"B2\" t=\"inlineStr\"><is><t>1</t></is></c>"},
        {"styled blank", "<c r=\"B2\" s=\"7\"/>", numbers, {}, "<c r=\"B2\" s=\"7\"><v>1</v></c>"},
        {"no cell: the serial's style", "", numbers, {}, "<c r=\"B2\" s=\"9\"><v>1</v></c>"},
        {"no cell in a text column", "", texts, {"1"}, "<c r=\"B2\" s=\"9\" t=\"s\"><v>0</v></c>"},
        {"single quotes", "<c r='B2' s='4'><v>0</v></c>", numbers, {}, "<c r=\"B2\" s=\"4\"><v>1</v></c>"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = book(row(2, "S", c.cell) + row(3, "O", c.otherFlags), c.strings);
        const xlsx::MarkPlan plan(file, "S");
        ASSERT_TRUE(plan.file());
        const std::string marked = plan.file()->str();
        plan.verify(marked);
        const std::string xml = sheetXml(marked);
        EXPECT_NE(xml.find(row(2, "S", c.written)), std::string::npos) << xml;
        EXPECT_EQ(serials::SerialSheet::parse(marked, "book.xlsx").statusOf("S"), SerialStatus::Burned);
        EXPECT_EQ(serials::SerialSheet::parse(marked, "book.xlsx").firstFree(), "O");
    }
}

TEST(XlsxMark, MarksEveryRowOfTheSerialAndOnlyThem) {
    const std::string rows =
        row(2, "S", "<c r=\"B2\"><v>0</v></c>") + row(3, "T", "<c r=\"B3\"><v>0</v></c>") +
        row(4, "S", "", "<c r=\"C4\"><v>7</v></c>") +  // the new cell goes before C4
        row(5, "S", "<c r=\"B5\"><v>1</v></c>") +
        "<row><c t=\"inlineStr\"><is><t>S</t></is></c><c><v>2</v></c></row>";  // row 6, no references
    const std::string file = book(rows);
    const xlsx::MarkPlan plan(file, "S");
    EXPECT_EQ(plan.rows(), 4u);
    EXPECT_EQ(plan.status(), SerialStatus::Burned);
    EXPECT_EQ(plan.firstFlag(), "0");
    ASSERT_TRUE(plan.file());
    const std::string marked = plan.file()->str();
    plan.verify(marked);
    const std::string xml = sheetXml(marked);
    EXPECT_NE(xml.find(row(4, "S", "<c r=\"B4\"><v>1</v></c>", "<c r=\"C4\"><v>7</v></c>")), std::string::npos) << xml;
    EXPECT_NE(xml.find("<row><c t=\"inlineStr\"><is><t>S</t></is></c><c><v>1</v></c></row>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(row(3, "T", "<c r=\"B3\"><v>0</v></c>")), std::string::npos);
    for (const auto& r : serials::SerialSheet::parse(marked, "book.xlsx").rows()) {
        EXPECT_EQ(r.state, r.serial == "S" ? FlagState::Burned : FlagState::Free) << r.serial;
    }
}

// The mark reads each flag cell it changes, and the bytes it replaced, on their own: they must
// read there as they read in their row, whatever of the row's place the cell takes for granted.
TEST(XlsxMark, AFlagCellReadsAloneAsInItsRow) {
    const struct {
        const char* name;
        std::string row;
    } cases[] = {
        {"no references", "<row><c t=\"inlineStr\"><is><t>S</t></is></c><c><v>0</v></c></row>"},
        {"a row without a number, its cells naming another",
         "<row><c r=\"A9\" t=\"inlineStr\"><is><t>S</t></is></c><c r=\"B9\"><v>0</v></c></row>"},
        {"a text flag", row(2, "S", "<c r=\"B2\" t=\"inlineStr\"><is><t>0</t></is></c>")},
        {"an empty flag cell, styled", row(2, "S", "<c r=\"B2\" s=\"3\"/>")},
        {"blanks in the tags", row(2, "S", "<c r=\"B2\"\n t=\"n\" ><v> 0 </v></c>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = book(c.row);
        const xlsx::MarkPlan plan(file, "S");
        ASSERT_TRUE(plan.file());
        const std::string marked = plan.file()->str();
        EXPECT_NO_THROW(plan.verify(marked));
        EXPECT_EQ(serials::SerialSheet::parse(marked, "book.xlsx").statusOf("S"), SerialStatus::Burned);
    }
}

TEST(XlsxMark, NothingToChangeMakesNoFile) {
    const std::string file =
        book(row(2, "S", "<c r=\"B2\" t=\"inlineStr\"><is><t>1</t></is></c>") +
             row(3, "S", "<c r=\"B3\"><v>1</v></c>") + row(4, "N_x0000_UL", "<c r=\"B4\"><v>0</v></c>"));
    // Three ways to need no change: each row already burned, as text or as number; a serial not
    // listed; and a name holding a NUL, which the escaped cell in row 4 spells but which is not
    // taken as a serial. The length 4 is given because a plain literal would end at the NUL and
    // ask for "N".
    const struct {
        std::string serial;
        std::size_t rows;
        SerialStatus status;
    } cases[] = {{"S", 2, SerialStatus::Burned},
                 {"X", 0, SerialStatus::Absent},
                 {std::string("N\0UL", 4), 0, SerialStatus::Absent}};
    for (const auto& c : cases) {
        const xlsx::MarkPlan plan(file, c.serial);
        EXPECT_EQ(plan.rows(), c.rows);
        EXPECT_EQ(plan.status(), c.status);
        EXPECT_FALSE(plan.file());
    }
}

TEST(XlsxMark, AFormulaFlagIsRefusedNotHalfMarked) {
    const std::string file =
        book(row(2, "S", "<c r=\"B2\"><v>0</v></c>") + row(3, "S", "<c r=\"B3\"><f>1-1</f><v>0</v></c>"));
    // Row 2 could be marked, but row 3 holds a formula, so the constructor throws and no file with
    // only half the rows marked can come out. The try block is there, instead of EXPECT_THROW, to
    // compare the cause as well.
    try {
        xlsx::MarkPlan plan(file, "S");
        FAIL() << "marked";
    } catch (const xlsx::BadXlsx& e) {
        EXPECT_STREQ(e.what(), xlsx::texts::formulaFlag);
    }
    // A formula flag already burned is left alone: nothing to change there.
    const std::string burned =
        book(row(2, "S", "<c r=\"B2\"><f>2-1</f><v>1</v></c>") + row(3, "S", "<c r=\"B3\"><v>0</v></c>"));
    // The formula's stored value 1 counts as burned, so row 2 needs no edit; the file is made for
    // row 3.
    EXPECT_TRUE(xlsx::MarkPlan(burned, "S").file());
}

TEST(XlsxMark, AMarkedFileThatReadsBackWrongIsCaught) {
    const std::string file = book(row(2, "S", "<c r=\"B2\"><v>0</v></c>") + row(3, "T", "<c r=\"B3\"><v>0</v></c>"));
    const xlsx::MarkPlan plan(file, "S");
    const std::string good = plan.file()->str();
    // The sound file must pass first, or the throws below would prove nothing about the defects.
    EXPECT_NO_THROW(plan.verify(good));
    std::string otherEntry = good;  // docProps/app.xml is stored last: one of its bytes
    const xlsx::ZipArchive zip(good);
    // `data` is the entry's offset in the archive, and `otherEntry` is still the same bytes as
    // `good`, so it fits both. The entry is stored undeflated: byte 1 of "<Properties/>" is "P",
    // which the flipped low bit turns into "Q".
    otherEntry[zip.find("docProps/app.xml")->data + 1] ^= 1;
    const struct {
        const char* name;
        std::string file;
    } wrong[] = {
        {"the old file", file},
        {"another serial marked", xlsx::MarkPlan(file, "T").file()->str()},
        {"both marked", xlsx::MarkPlan(good, "T").file()->str()},
        {"another entry changed", otherEntry},
        {"not a zip", "PK\x03\x04 and nothing"},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.name);
        // Bytes that are no zip, or only half of one, must also end in MarkMismatch and not in
        // BadXlsx, so a caller of verify() has one type to catch. "both marked" fails although "S"
        // is burned there, since no other serial's flag may change.
        EXPECT_THROW(plan.verify(w.file), xlsx::MarkMismatch);
    }
}

}  // namespace
