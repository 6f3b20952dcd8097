// A serial judged over all its rows, from what its cells store: which serial comes next, whether
// one is burned, and which texts are serials at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "workbook/cellValue.h"
#include "workbook/serialBook.h"

using serials::SerialSheet;
using serials::SerialStatus;

namespace {

// A serial cell and a flag cell ("" for none) in data row `row`.
xlsb::Row listRow(int row, std::string serialCell, std::string flagCell = "") {
    std::vector<std::string> cells{std::move(serialCell)};
    // An empty flagCell adds no record at all, which is not the same as a BLANK record in the flag
    // column.
    if (!flagCell.empty()) cells.push_back(std::move(flagCell));
    return {row, cells};
}

struct JudgeCase {
    const char* name;
    std::vector<xlsb::Row> rows;
    std::vector<xlsb::SstString> sst;
    std::optional<std::string> next;                           // the first free serial
    std::vector<std::pair<std::string, SerialStatus>> status;  // serials and their judgement
};

// The extra strings go behind those serialList already put in the table, so index 2 in a case's
// labelSst means c.sst[0] and index 3 means c.sst[1].
std::string bookOf(const JudgeCase& c) {
    xlsb::Workbook wb = xlsb::serialList(c.rows);
    for (const auto& s : c.sst) wb.sst.push_back(s);
    return xlsb::xls(wb);
}

// Each case fixes two answers that can differ. A serial whose only flag is empty is judged Free,
// yet firstFree does not offer it; a further row of that serial with flag 0 makes it the next one.
// One burned row outweighs free rows before or after it, whether the serial is stored as a number
// or as text.
TEST(Judgement, ASerialIsBurnedWhenAnyOfItsRowsIsAndNextSkipsIt) {
    using xlsb::label, xlsb::number, xlsb::labelSst;
    // The nearest double above 1, so a comparison with any tolerance, or one on rounded text,
    // would take this flag for burned.
    const double aHairAboveOne = 1.0000000000000002;
    // The sixteen-digit case also asks for 1234567890123460, which is what both numbers become
    // when rounded to 15 digits. It has to be Absent, or burning one of the two would burn the
    // other.
    const JudgeCase cases[] = {
        {"free first, burned later",
         {listRow(1, label(1, 0, "S"), number(1, 1, 0)), listRow(2, label(2, 0, "S"), number(2, 1, 1)),
          listRow(3, label(3, 0, "T"), number(3, 1, 0))},
         {},
         "T",
         {{"S", SerialStatus::Burned}, {"T", SerialStatus::Free}}},
        {"burned first, free later",
         {listRow(1, label(1, 0, "S"), number(1, 1, 1)), listRow(2, label(2, 0, "S"), number(2, 1, 0)),
          listRow(3, label(3, 0, "T"), number(3, 1, 0))},
         {},
         "T",
         {{"S", SerialStatus::Burned}, {"T", SerialStatus::Free}}},
        {"a number and a text of one serial, the text burned",
         {listRow(1, number(1, 0, 1001), number(1, 1, 0)), listRow(2, label(2, 0, "1001"), label(2, 1, "1"))},
         {},
         std::nullopt,
         {{"1001", SerialStatus::Burned}}},
        {"empty flag first, free later",
         {listRow(1, label(1, 0, "S")), listRow(2, label(2, 0, "S"), number(2, 1, 0))},
         {},
         "S",
         {{"S", SerialStatus::Free}, {"X", SerialStatus::Absent}}},
        {"only an empty flag", {listRow(1, label(1, 0, "S"))}, {}, std::nullopt, {{"S", SerialStatus::Free}}},
        {"a flag a hair above 1 is free",
         {listRow(1, label(1, 0, "S"), number(1, 1, aHairAboveOne))},
         {},
         "S",
         {{"S", SerialStatus::Free}}},
        {"sixteen-digit serials are two serials",
         {listRow(1, number(1, 0, 1234567890123456), number(1, 1, 1)),
          listRow(2, number(2, 0, 1234567890123457), number(2, 1, 0))},
         {},
         "1234567890123457",
         {{"1234567890123456", SerialStatus::Burned},
          {"1234567890123457", SerialStatus::Free},
          {"1234567890123460", SerialStatus::Absent}}},
        {"shared strings with a NUL or an unpaired surrogate are no serials",
         {listRow(1, labelSst(1, 0, 2), number(1, 1, 0)), listRow(2, labelSst(2, 0, 3), number(2, 1, 0)),
          listRow(3, labelSst(3, 0, 4), number(3, 1, 0)), listRow(4, label(4, 0, "ok"), number(4, 1, 0))},
         {{std::string("A\0B", 3)}, {"X\xED\xA0\x80"}, {"\xED\xB0\x80Y"}},
         "ok",
         {{std::string("A\0B", 3), SerialStatus::Absent}, {"A", SerialStatus::Absent}, {"ok", SerialStatus::Free}}},
        {"one text stored twice among the shared strings, one copy burned",
         {listRow(1, labelSst(1, 0, 2), number(1, 1, 1)), listRow(2, labelSst(2, 0, 3), number(2, 1, 0)),
          listRow(3, label(3, 0, "T"), number(3, 1, 0))},
         {{"D"}, {"D"}},
         "T",
         {{"D", SerialStatus::Burned}, {"T", SerialStatus::Free}}},
        {"an inline text with an unpaired surrogate is no serial",
         {listRow(1, label(1, 0, "\xED\xA0\x80", 15, true), number(1, 1, 0)),
          listRow(2, label(2, 0, "ok"), number(2, 1, 0))},
         {},
         "ok",
         {{"\xEF\xBF\xBD", SerialStatus::Absent}}},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testfiles::TempFolder folder;
        const std::string path = folder.file("t.xls");
        testfiles::writeFile(path, bookOf(c));
        const SerialSheet sheet = SerialSheet::read(path);
        // nullopt is an expected answer too: the serials are all burned or have only empty flags.
        EXPECT_EQ(sheet.firstFree(), c.next);
        // Serials that must be Absent are listed as well, such as "A" for the stored text A, NUL,
        // B, which shows that the text is not cut at the NUL.
        for (const auto& [serial, status] : c.status) {
            SCOPED_TRACE(serial);
            EXPECT_EQ(sheet.statusOf(serial), status);
            // The check before a write: the same judgement, from the read that prepares the mark.
            EXPECT_EQ(serials::prepareMark(path, serial).status(), status);
        }
    }
}

// A text stored twice is found by its every copy wherever the table's records split it: a copy
// may run on into a CONTINUE record. Next then passes over the free copy of a burned serial.
TEST(Judgement, ATextStoredTwiceIsFoundByEveryCopyWhereverTheTableSplits) {
    using xlsb::labelSst, xlsb::number;
    std::vector<xlsb::Row> rows;
    std::vector<xlsb::SstString> sst;
    for (int i = 0; i < 60; ++i) {  // burned serials of the same length and ending
        sst.push_back({"SN-" + std::to_string(100 + i) + "7"});
        rows.push_back(listRow(i + 1, labelSst(i + 1, 0, i + 2), number(i + 1, 1, 1)));
    }
    sst.push_back({"SN-序号7"});
    sst.push_back({"SN-序号7"});
    rows.push_back(listRow(61, labelSst(61, 0, 62), number(61, 1, 0)));
    rows.push_back(listRow(62, labelSst(62, 0, 63), number(62, 1, 1)));
    rows.push_back(listRow(63, xlsb::label(63, 0, "T"), number(63, 1, 0)));
    // The copies' bytes lie from 624 to 654 in the table; a limit among them splits one.
    std::vector<std::size_t> limits{8224, 40};
    for (std::size_t limit = 620; limit <= 656; ++limit) limits.push_back(limit);
    for (std::size_t limit : limits) {
        SCOPED_TRACE(limit);
        xlsb::Workbook wb = xlsb::serialList(rows);
        for (const auto& s : sst) wb.sst.push_back(s);
        wb.sstRecordLimit = limit;
        const SerialSheet sheet = SerialSheet::parse(xlsb::xls(wb), "t.xls");
        EXPECT_EQ(sheet.firstFree(), "T");
        EXPECT_EQ(sheet.statusOf("SN-序号7"), SerialStatus::Burned);
        EXPECT_EQ(sheet.count("SN-序号7"), 2u);
        EXPECT_EQ(sheet.count("SN-1007"), 1u);
    }
}

// Number cells have to give a text that finds the same cell again. The sum 0.1 + 0.2 needs 17
// significant digits, 0.30000000000000004; with fewer, the text would name another double.
TEST(Judgement, WhatNextOffersIsFoundAndMarkedByItsText) {
    const testfiles::TempFolder folder;
    const std::string path = folder.file("t.xls");
    testfiles::writeFile(
        path, xlsb::xls(xlsb::serialList({listRow(1, xlsb::number(1, 0, 1234567890123456), xlsb::number(1, 1, 0)),
                                          listRow(2, xlsb::number(2, 0, 1234567890123457), xlsb::number(2, 1, 0)),
                                          listRow(3, xlsb::number(3, 0, 0.1 + 0.2), xlsb::number(3, 1, 0))})));
    // The order is that of the rows: each mark burns the serial just offered, so the next read has
    // to offer the following row.
    for (const char* serial : {"1234567890123456", "1234567890123457", "0.30000000000000004"}) {
        SCOPED_TRACE(serial);
        // Stops here on a wrong offer, since the marks that follow build on this one.
        ASSERT_EQ(SerialSheet::read(path).firstFree(), serial);
        EXPECT_EQ(serials::markSerialBurned(path, serial), 1u);
    }
    // Three marks of one row each; a mark that hit a neighbouring number as well would have broken
    // the offers above.
    EXPECT_EQ(SerialSheet::read(path).stats().burned, 3u);
}

// Row 1 holds an unpaired surrogate and row 3 a NUL, so both count under notSerials and nowhere
// else. Their flags of 0 do not add to free, and rows counts only row 2.
TEST(Judgement, StatsTellRowsThatHoldNoSerial) {
    xlsb::Workbook wb =
        xlsb::serialList({listRow(1, xlsb::labelSst(1, 0, 2), xlsb::number(1, 1, 0)),
                          listRow(2, xlsb::label(2, 0, "ok"), xlsb::number(2, 1, 1)),
                          listRow(3, xlsb::label(3, 0, std::string("N\0L", 3)), xlsb::number(3, 1, 0))});
    // Becomes shared string 2, the one row 1 already points at; it has to be in the table before
    // xls lays out the file.
    wb.sst.push_back({"\xED\xA0\x80"});
    const serials::SheetStats s = SerialSheet::parse(xlsb::xls(wb), "t.xls").stats();
    EXPECT_EQ(s.rows, 1u);
    EXPECT_EQ(s.burned, 1u);
    EXPECT_EQ(s.free, 0u);
    EXPECT_EQ(s.notSerials, 2u);
}

}  // namespace
