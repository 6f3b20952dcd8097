// Reading sheet1: every cell record real writers use, the rules for flags and serials, the
// container's variants, and the clear errors for everything that is not a usable workbook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/xlsBuilder.h"
#include "workbook/cellValue.h"
#include "workbook/serialBook.h"

using serials::FlagState;
using serials::SerialSheet;

namespace {

// Packs the workbook into .xls bytes in memory and hands them straight to SerialSheet::parse, so
// no test here touches a file on disk. Tests about cell rules keep the default of 512-byte
// sectors, and the container test passes 4096 as well.
SerialSheet parse(const xlsb::Workbook& wb, std::size_t sectorSize = 512) {
    return SerialSheet::parse(xlsb::xls(wb, sectorSize), "t.xls");
}

// One data row: serial "S" in column 0 and the flag cell given.
SerialSheet withFlag(const std::string& flagCell) {
    // The data row has index 1, directly below the header that serialList supplies. An empty
    // flagCell adds no record at all, which is a different input from a blank record: both must
    // read as Empty, yet they reach the reader by different ways.
    std::vector<std::string> cells{xlsb::label(1, 0, "S")};
    if (!flagCell.empty()) cells.push_back(flagCell);
    xlsb::Workbook wb = xlsb::serialList({{1, cells}});
    // The case "shared text 1" refers to this string by index 2, so it has to be the third in the
    // table. That holds only while serialList leaves exactly two strings there; adding one to the
    // header would shift the index.
    wb.sst.push_back({"1"});
    return parse(wb);
}

// Pairs one flag cell record with the text it must read as and the state that follows from that
// text. The cell must sit at row 1, column 1, where withFlag puts the flag column.
struct FlagCase {
    const char* name;
    std::string cell;
    const char* text;
    FlagState state;
};

// Burned needs the text to be exactly "1", whether it comes from a number, a string or a formula's
// result. Empty text, blanks and error values are Empty, and whatever remains is Free, including
// "1.0", " 1" and TRUE. A new record kind belongs in this table with both its text and its state.
TEST(ReadFlags, EveryCellKindCountsAsTheRulesSay) {
    // An RK value keeps two marks in its lowest bits: 2 says the rest is an integer, 1 says to
    // divide by 100. So 1 << 2 | 2 is 6 and reads as 1, while 100 << 2 | 3 is 403 and reads as 100
    // / 100 = 1. With both bits clear, as in 0x3FF00000, the value is the top of a double, here
    // 1.0. The mulrk case holds two cells, and only its first lies in the flag column.
    const FlagCase cases[] = {
        {"number 1", xlsb::number(1, 1, 1), "1", FlagState::Burned},
        {"number 0", xlsb::number(1, 1, 0), "0", FlagState::Free},
        {"number 1.5", xlsb::number(1, 1, 1.5), "1.5", FlagState::Free},
        {"number a hair above 1", xlsb::number(1, 1, 1.0000000000000002), "1.0000000000000002", FlagState::Free},
        {"number a hair below 1", xlsb::number(1, 1, 0.9999999999999999), "0.9999999999999999", FlagState::Free},
        {"rk integer 1", xlsb::rk(1, 1, 1 << 2 | 2), "1", FlagState::Burned},
        {"rk float 1.0", xlsb::rk(1, 1, 0x3FF00000), "1", FlagState::Burned},
        {"rk 100/100", xlsb::rk(1, 1, 100 << 2 | 3), "1", FlagState::Burned},
        {"rk 2", xlsb::rk(1, 1, 2 << 2 | 2), "2", FlagState::Free},
        {"mulrk", xlsb::mulRk(1, 1, {1 << 2 | 2, 0 << 2 | 2}), "1", FlagState::Burned},
        {"shared text 1", xlsb::labelSst(1, 1, 2), "1", FlagState::Burned},
        {"inline text 1", xlsb::label(1, 1, "1"), "1", FlagState::Burned},
        {"inline wide text 1", xlsb::label(1, 1, "1", 15, true), "1", FlagState::Burned},
        {"rich text 1", xlsb::rstring(1, 1, "1"), "1", FlagState::Burned},
        {"text 1.0", xlsb::label(1, 1, "1.0"), "1.0", FlagState::Free},
        {"text ' 1'", xlsb::label(1, 1, " 1"), " 1", FlagState::Free},
        {"text x", xlsb::label(1, 1, "x"), "x", FlagState::Free},
        {"empty text", xlsb::label(1, 1, ""), "", FlagState::Empty},
        {"blank", xlsb::blank(1, 1), "", FlagState::Empty},
        {"mulblank", xlsb::mulBlank(1, 1, 3), "", FlagState::Empty},
        {"no record", "", "", FlagState::Empty},
        {"TRUE", xlsb::boolErr(1, 1, 1, false), "TRUE", FlagState::Free},
        {"FALSE", xlsb::boolErr(1, 1, 0, false), "FALSE", FlagState::Free},
        {"#N/A", xlsb::boolErr(1, 1, 0x2A, true), "", FlagState::Empty},
        {"formula 1", xlsb::formulaNumber(1, 1, 1), "1", FlagState::Burned},
        {"formula 0", xlsb::formulaNumber(1, 1, 0), "0", FlagState::Free},
        {"formula text 1", xlsb::formulaText(1, 1, "1"), "1", FlagState::Burned},
        {"formula text free", xlsb::formulaText(1, 1, "free"), "free", FlagState::Free},
        {"formula empty text", xlsb::formulaText(1, 1, ""), "", FlagState::Empty},
        {"formula TRUE", xlsb::formulaOther(1, 1, 1, 1), "TRUE", FlagState::Free},
        {"formula #N/A", xlsb::formulaOther(1, 1, 2, 0x2A), "", FlagState::Empty},
        {"formula blank", xlsb::formulaOther(1, 1, 3, 0), "", FlagState::Empty},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SerialSheet sheet = withFlag(c.cell);
        // Has to stop the case on failure, because the next lines index row 0.
        ASSERT_EQ(sheet.rows().size(), 1u);
        EXPECT_EQ(sheet.rows()[0].serial, "S");
        EXPECT_EQ(sheet.rows()[0].flag, c.text);
        EXPECT_EQ(sheet.rows()[0].state, c.state);
        // An Empty flag is not offered as free: firstFree gives a serial only when the flag cell
        // holds something other than 1.
        EXPECT_EQ(sheet.firstFree().has_value(), c.state == FlagState::Free);
        // A serial that is listed without a flag gives an empty text here, not a missing value.
        EXPECT_EQ(sheet.flagOf("S"), c.text);
    }
}

// A number used as a serial must come out in full digits without an exponent, since this text is
// what the serial is later looked up by. Texts are kept exactly, so " 7 " keeps its spaces
// although header names are matched without theirs.
TEST(ReadSerials, NumbersReadAsTheirPlainTextTextsAsStored) {
    struct Case {
        std::string cell;
        const char* serial;
    };
    // Declared before the table because a case keeps only the pointer from c_str(); the string
    // must outlive the loop.
    const std::string longText(300, 'x');
    // The two RK cases take different paths: 123456 << 2 | 3 is an integer divided by 100, giving
    // 1234.56, and 0x40934400 has both low bits clear, so it is the upper half of the double 1233.
    const Case cases[] = {
        {xlsb::number(1, 0, 1001, 22), "1001"},  // whatever number format the cell shows
        {xlsb::number(1, 0, 123456789012345), "123456789012345"},
        {xlsb::number(1, 0, -42), "-42"},
        {xlsb::number(1, 0, 1001.5), "1001.5"},
        {xlsb::number(1, 0, 0.1 + 0.2), "0.30000000000000004"},
        {xlsb::number(1, 0, 1234567890123456), "1234567890123456"},
        {xlsb::number(1, 0, 1234567890123457), "1234567890123457"},
        {xlsb::number(1, 0, 1e20), "100000000000000000000"},
        {xlsb::number(1, 0, 1.5e-7), "0.00000015"},
        {xlsb::rk(1, 0, 123456 << 2 | 3), "1234.56"},
        {xlsb::rk(1, 0, 0x40934400), "1233"},
        {xlsb::formulaNumber(1, 0, 2002), "2002"},
        {xlsb::boolErr(1, 0, 1, false), "TRUE"},
        {xlsb::label(1, 0, "SN\"1'<>&"), "SN\"1'<>&"},
        {xlsb::label(1, 0, "序列号-①"), "序列号-①"},
        {xlsb::label(1, 0, " 7 "), " 7 "},
        {xlsb::label(1, 0, "𝄞clef"), "𝄞clef"},
        {xlsb::formulaText(1, 0, "续写的文本abc", 15, 3), "续写的文本abc"},
        {xlsb::formulaText(1, 0, longText, 15, 100), longText.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // The flag is fixed at 0 so that the row is free and firstFree must return the same text
        // as the row itself.
        const SerialSheet sheet = parse(xlsb::serialList({{1, {c.cell, xlsb::number(1, 1, 0)}}}));
        ASSERT_EQ(sheet.rows().size(), 1u);
        EXPECT_EQ(sheet.rows()[0].serial, c.serial);
        EXPECT_EQ(sheet.firstFree(), c.serial);
    }
}

// Exact texts are pinned where they matter, such as -0.0 losing its sign. 12345678901234567 has no
// double of its own: above 2^53 they lie 2 apart, so it is stored, and must print, as
// 12345678901234568.
TEST(ReadSerials, PlainNumberForm) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {999999999999999, "999999999999999"},
        {1e15, "1000000000000000"},
        {1001, "1001"},
        {9007199254740992, "9007199254740992"},
        {-9007199254740992, "-9007199254740992"},
        {9007199254740994, "9007199254740994"},
        {12345678901234567, "12345678901234568"},
        {1e20, "100000000000000000000"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.5, "0.5"},
        {-0.125, "-0.125"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {1.0000000000000002, "1.0000000000000002"},
        {1e-300, nullptr},
        {NAN, "NaN"},
    };
    for (const auto& [n, text] : cases) {
        SCOPED_TRACE(n);
        const std::string plain = serials::plainNumber(n);
        // A null text means the digits are not spelled out in the table, as for 1e-300; that case
        // still has to pass the two checks below.
        if (text) {
            EXPECT_EQ(plain, text);
        }
        EXPECT_EQ(plain.find('e'), std::string::npos);
        // NaN is unequal even to itself, so reading it back cannot be compared.
        if (!std::isnan(n)) {
            EXPECT_EQ(std::strtod(plain.c_str(), nullptr), n) << "reads back as another number";
        }
    }
}

// The periods 3, 4 and 5 share no factor, so 60 strings meet each combination of wide or narrow
// text with and without the extra runs. At i = 57 a wide string carries both. The varying tail of
// z moves the places where records split.
TEST(ReadSheet, SharedStringsContinueWithAFreshOptionByteRichAndPhoneticRunsSkipped) {
    xlsb::Workbook wb = xlsb::serialList({});
    wb.sstRecordLimit = 40;  // splits nearly every string, some mid-character run
    std::vector<std::string> serials;
    for (int i = 0; i < 60; ++i) {
        const std::string s = (i % 3 == 0 ? "宽字符串" : "narrow-") + std::to_string(i) + std::string(i % 17, 'z');
        serials.push_back(s);
        wb.sst.push_back({s, i % 4 == 1 ? 3 : 0, i % 5 == 2 ? 13 : 0});
        // The index is taken from the table's size after the push, since the header's strings come
        // before these. Only the last row gets flag 0, so firstFree finds it only if all 60 rows
        // were read in step.
        wb.sheets[0].rows.push_back({i + 1,
                                     {xlsb::labelSst(i + 1, 0, static_cast<std::uint32_t>(wb.sst.size() - 1)),
                                      xlsb::number(i + 1, 1, i == 59 ? 0 : 1)}});
    }
    const SerialSheet sheet = parse(wb);
    ASSERT_EQ(sheet.rows().size(), serials.size());
    for (std::size_t i = 0; i < serials.size(); ++i) EXPECT_EQ(sheet.rows()[i].serial, serials[i]);
    EXPECT_EQ(sheet.firstFree(), serials.back());
}

TEST(ReadSheet, FindsSheet1AndItsColumnsWhereverTheyAre) {
    xlsb::Workbook wb;
    wb.sst = {{"序列号"}, {"标志"}, {"备注"}};
    const xlsb::Sheet chart{"sheet1", {}, 2};  // a chart named sheet1 is not the list
    // A decoy with a proper header and a free row. If the sheet were chosen by its header and not
    // by its name, "wrong" would turn up.
    const xlsb::Sheet other{"Sheet2",
                            {{0, {xlsb::labelSst(0, 0, 0), xlsb::labelSst(0, 1, 1)}},
                             {1, {xlsb::label(1, 0, "wrong"), xlsb::number(1, 1, 0)}}}};
    // The name must match in any letter case. The header is in row 3, the flag column stands left
    // of the serial column, " 标志 " has spaces around it, and a second 标志 follows in column 7.
    xlsb::Sheet list{"SHEET1", {}};
    list.rows.push_back(
        {3,
         {xlsb::labelSst(3, 2, 2), xlsb::label(3, 4, " 标志 "), xlsb::labelSst(3, 6, 0), xlsb::label(3, 7, "标志")}});
    list.rows.push_back({4, {xlsb::number(4, 4, 1), xlsb::label(4, 6, "A")}});
    list.rows.push_back({5, {xlsb::number(5, 6, 7)}});                     // no flag: empty
    list.rows.push_back({6, {xlsb::number(6, 4, 0), xlsb::blank(6, 6)}});  // no serial: skipped
    // Shows which flag column counts: column 4 says 0 and column 7 says 1, so B is free only if
    // the first 标志 is used.
    list.rows.push_back({7, {xlsb::number(7, 4, 0), xlsb::label(7, 6, "B"), xlsb::number(7, 7, 1)}});
    list.rows.push_back({9, {xlsb::label(9, 4, "0"), xlsb::label(9, 6, "A")}});  // A again
    wb.sheets = {chart, other, list};
    const SerialSheet sheet = parse(wb);
    ASSERT_EQ(sheet.rows().size(), 4u);
    EXPECT_EQ(sheet.rows()[0].serial, "A");
    EXPECT_EQ(sheet.rows()[1].serial, "7");
    EXPECT_EQ(sheet.rows()[2].serial, "B");
    EXPECT_EQ(sheet.firstFree(), "B");
    EXPECT_EQ(sheet.flagOf("A"), "1");  // the first row of A decides
    EXPECT_EQ(sheet.count("A"), 2u);
    EXPECT_EQ(sheet.count("wrong"), 0u);
    EXPECT_EQ(sheet.flagOf("7"), "");
    EXPECT_FALSE(sheet.flagOf("wrong"));
    // Counts are by row, not by distinct serial. A is burned in row 4 and free in row 9, B is free
    // and 7 is empty, which makes 4 rows, 2 free, 1 burned and 1 empty.
    const serials::SheetStats s = sheet.stats();
    EXPECT_EQ(s.rows, 4u);
    EXPECT_EQ(s.free, 2u);
    EXPECT_EQ(s.burned, 1u);
    EXPECT_EQ(s.empty, 1u);
}

TEST(ReadSheet, NoFreeSerialIsNotAnError) {
    const SerialSheet headerOnly = parse(xlsb::serialList({}));
    EXPECT_TRUE(headerOnly.rows().empty());
    EXPECT_FALSE(headerOnly.firstFree());
    // The second serial is not burned, but its flag is blank, so there is still nothing to offer.
    const SerialSheet allBurned = parse(xlsb::serialList(
        {{1, {xlsb::number(1, 0, 1), xlsb::number(1, 1, 1)}}, {2, {xlsb::number(2, 0, 2), xlsb::blank(2, 1)}}}));
    EXPECT_FALSE(allBurned.firstFree());
}

TEST(ReadContainer, BothSectorSizesSmallAndLargeStreams) {
    for (std::size_t sectorSize : {512, 4096}) {
        for (int rows : {3, 400}) {  // a workbook stream below and above the mini stream cutoff
            SCOPED_TRACE(testing::Message() << sectorSize << " " << rows);
            std::vector<xlsb::Row> list;
            // The last comparison yields the flag: 1 in the final row, 0 elsewhere, so the first
            // serial, 1001, is free. With 400 rows the 800 number records of 18 bytes come to
            // 14,400 bytes, well past the 4096-byte cutoff.
            for (int r = 1; r <= rows; ++r)
                list.push_back({r, {xlsb::number(r, 0, 1000 + r), xlsb::number(r, 1, r == rows)}});
            const SerialSheet sheet = parse(xlsb::serialList(list), sectorSize);
            EXPECT_EQ(sheet.rows().size(), static_cast<std::size_t>(rows));
            EXPECT_EQ(sheet.firstFree(), "1001");
        }
    }
}

// The padding stream fills 8 MB / 512 = 16,384 sectors. One table sector holds 128 entries, so at
// least 128 are needed, and those beyond 109 can be found only by following the DIFAT chain.
TEST(ReadContainer, ManySectorTablesListedThroughTheDifat) {
    const std::string workbook =
        xlsb::workbookStream(xlsb::serialList({{1, {xlsb::label(1, 0, "D"), xlsb::number(1, 1, 0)}}}));
    // 8 MB of 512-byte sectors need more than the 109 table sectors the header lists.
    const std::string file =
        xlsb::compoundFile({{u"Pictures", std::string(8 << 20, 'p')}, {u"Workbook", workbook}}).bytes;
    EXPECT_EQ(SerialSheet::parse(file, "big.xls").firstFree(), "D");
}

}  // namespace
