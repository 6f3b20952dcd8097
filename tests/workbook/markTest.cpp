// Marking in place: the flag becomes 1 in the kind of record the cell held, with its format;
// every stored position, the container and everything else stay sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/support/testFiles.h"
#include "tests/support/xlsBuilder.h"
#include "tests/workbook/layoutCheck.h"
#include "tests/workbook/sheetDump.h"
#include "workbook/xls/biffRecords.h"
#include "workbook/xls/compoundFile.h"
#include "workbook/xls/markPlan.h"
#include "workbook/xls/markVerify.h"
#include "workbook/serialBook.h"
#include "workbook/xls/serialTable.h"
#include "workbook/xls/workbookFile.h"

using serials::FlagState;
using serials::SerialSheet;

namespace {

// The flag cell of `serial`'s row in sheet1 of the list's usual layout (serials in column 0,
// flags in column 1); type 0: no record.
DumpedCell flagCell(const std::string& file, const std::string& serial) {
    const auto cells = dumpSheet1(file);
    for (const auto& [at, cell] : cells) {
        // Compares text in column 0 only; a serial that stands in several rows gives the flag of
        // the first one met.
        if (at.second != 0 || cell.text != serial) continue;
        const auto flag = cells.find({at.first, 1});
        return flag == cells.end() ? DumpedCell{} : flag->second;
    }
    return {};
}

std::string streamOf(const std::string& file, const char16_t* name) {
    const serials::CompoundFile cf(file);
    // The lookup result is used directly, so name has to be a stream the file's root holds.
    return cf.read(*cf.rootStream(name));
}

// Marks `serial` in `file` through the engine's public call; returns the new file.
std::string marked(const std::string& file, const std::string& serial, std::size_t expectedRows = 1) {
    // A folder of its own for each call, so that the listing below can contain nothing but the
    // workbook and whatever the mark left beside it.
    const testfiles::TempFolder folder;
    const std::string path = folder.file("标记.xls");
    testfiles::writeFile(path, file);
    // expectedRows counts the rows that hold the serial, including those already burned before the
    // call.
    EXPECT_EQ(serials::markSerialBurned(path, serial), expectedRows);
    EXPECT_EQ(folder.names(), std::set<std::string>{"标记.xls"});
    return testfiles::readFile(path);
}

// One kind of flag cell and the record a mark must turn it into. The flag's own row gives the old
// kind and format; textColumn and sstHasOne set the surroundings that decide when the cell itself
// does not.
struct MarkCase {
    const char* name;
    // Empty for a row with no flag record at all.
    std::string flag;  // the flag cell of serial "S" in row 1
    bool textColumn;   // the other flags are texts
    // Whether the shared strings contain "1"; only then can a text flag stay a LABELSST, which
    // needs a table entry to point at.
    bool sstHasOne;
    std::uint16_t writtenType;
    std::uint16_t writtenXf;
};

// A number, RK or text keeps its kind even in a column of the other kind, and a formula follows
// the kind of its result. Blanks, errors and absent cells take the column's kind. The format stays
// the cell's own; with no record to take it from, it is the 23 of the other flags.
TEST(Mark, WritesTheKindTheCellHeldWithItsFormat) {
    using namespace serials::rt;
    // An RK value with its low bits at 2 is an integer held in the upper 30 bits: 0 << 2 | 2
    // stores 0, and 5 << 2 | 2 stores 5.
    const MarkCase cases[] = {
        {"number", xlsb::number(1, 1, 0, 21), false, false, Number, 21},
        {"number in a text column", xlsb::number(1, 1, 0, 21), true, false, Number, 21},
        {"rk", xlsb::rk(1, 1, 0 << 2 | 2, 21), false, false, Rk, 21},
        {"mulrk", xlsb::mulRk(1, 1, {0 << 2 | 2, 5 << 2 | 2}, 21), false, false, MulRk, 21},
        {"shared text, 1 in the table", xlsb::labelSst(1, 1, 2, 21), false, true, LabelSst, 21},
        {"shared text, no 1 in the table", xlsb::labelSst(1, 1, 2, 21), false, false, Label, 21},
        {"inline text", xlsb::label(1, 1, "x", 21), false, false, Label, 21},
        {"empty text", xlsb::label(1, 1, "", 21), false, false, Label, 21},
        {"blank in a number column", xlsb::blank(1, 1, 22), false, false, Number, 22},
        {"blank in a text column", xlsb::blank(1, 1, 22), true, false, Label, 22},
        {"mulblank", xlsb::mulBlank(1, 1, 3, 22), false, false, Number, 22},
        {"mulblank of two", xlsb::mulBlank(1, 1, 2, 22), true, true, LabelSst, 22},
        {"TRUE", xlsb::boolErr(1, 1, 1, false, 21), false, false, Number, 21},
        {"#N/A in a text column", xlsb::boolErr(1, 1, 0x2A, true, 21), true, false, Label, 21},
        {"formula number", xlsb::formulaNumber(1, 1, 0, 21), true, false, Number, 21},
        {"formula text", xlsb::formulaText(1, 1, "free", 21, 2), false, false, Label, 21},
        {"formula TRUE", xlsb::formulaOther(1, 1, 1, 1, 21), false, false, Number, 21},
        {"no record in a number column", "", false, false, Number, 23},
        {"no record in a text column", "", true, false, Label, 23},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> cells{xlsb::label(1, 0, "S")};
        if (!c.flag.empty()) cells.push_back(c.flag);
        // Rows 2 and 3 only set the column's kind and its format 23. Both stay free, so O1 has to
        // be the next serial once S is burned.
        xlsb::Workbook wb = xlsb::serialList(
            {{1, cells},
             {2, {xlsb::label(2, 0, "O1"), c.textColumn ? xlsb::label(2, 1, "0", 23) : xlsb::number(2, 1, 0, 23)}},
             {3, {xlsb::label(3, 0, "O2"), c.textColumn ? xlsb::label(3, 1, "x", 23) : xlsb::rk(3, 1, 2, 23)}}});
        // Lands at index 2, where the shared text cases point; "1", when present, follows at index
        // 3.
        wb.sst.push_back({"0"});
        if (c.sstHasOne) wb.sst.push_back({"1"});
        const std::string before = xlsb::xls(wb);
        const std::string after = marked(before, "S");

        const DumpedCell f = flagCell(after, "S");
        EXPECT_EQ(f.type, c.writtenType);
        EXPECT_EQ(f.xf, c.writtenXf);
        const SerialSheet sheet = SerialSheet::parse(after, "after");
        EXPECT_EQ(sheet.flagOf("S"), "1");
        // Row 1 holds S and is the first data row, so it stays rows()[0] even when its record was
        // replaced or newly inserted.
        EXPECT_EQ(sheet.rows()[0].state, FlagState::Burned);
        EXPECT_EQ(sheet.rows().size(), 3u);
        EXPECT_EQ(sheet.firstFree(), "O1");
        // Several cases change the length of the flag's record, which shifts what follows and
        // makes the stored positions stale unless they are rewritten.
        EXPECT_EQ(layoutProblems(after), "");
        // A stream the mark has no business with; it has to come through the rebuilt container
        // byte for byte.
        EXPECT_TRUE(streamOf(after, u"\x05SummaryInformation") == streamOf(before, u"\x05SummaryInformation"));
    }
}

// The flag is the first of several cells in one record. S has a MULBLANK over columns 1 to 4,
// which has to be split to hold a number; T has a MULRK of 0, 7 and 8, in which only the first
// value changes.
TEST(Mark, NeighboursInAMultipleCellRecordKeepTheirValuesAndFormats) {
    xlsb::Workbook wb =
        xlsb::serialList({{1, {xlsb::label(1, 0, "S"), xlsb::mulBlank(1, 1, 4, 30)}},
                          {2, {xlsb::label(2, 0, "T"), xlsb::mulRk(2, 1, {0 << 2 | 2, 7 << 2 | 2, 8 << 2 | 2}, 31)}}});
    // The second mark works on the output of the first, so a split record has to be readable by
    // the next mark as well.
    std::string after = marked(marked(xlsb::xls(wb), "S"), "T");
    const auto cells = dumpSheet1(after);
    using Cell = std::pair<std::string, int>;  // text and format
    const auto at = [&](int row, int col) {
        // Throws when the cell has no record, so a blank lost in the split fails the test instead
        // of passing as empty.
        const DumpedCell& c = cells.at({row, col});
        return Cell(c.text, c.xf);
    };
    EXPECT_EQ(at(1, 1), Cell("1", 30));
    EXPECT_EQ(at(1, 2), Cell("", 30));
    EXPECT_EQ(at(1, 4), Cell("", 30));
    EXPECT_EQ(at(2, 1), Cell("1", 31));
    EXPECT_EQ(at(2, 2), Cell("7", 31));
    EXPECT_EQ(at(2, 3), Cell("8", 31));
    EXPECT_EQ(layoutProblems(after), "");
}

// Records that grow move everything after them: later sheets, INDEX and DBCELL of the changed
// sheet and of every later one.
TEST(Mark, GrowingRecordsMoveEveryStoredPosition) {
    xlsb::Workbook wb;
    wb.sst = {{"序列号"}, {"标志"}, {"x"}};
    xlsb::Sheet before{"Before", {}}, list{"Sheet1", {}}, after{"After", {}};
    // BIFF groups rows into blocks of up to 32, each with its own DBCELL, so 70 rows here and 150
    // in the list give INDEX several positions to keep right.
    for (int r = 0; r < 70; ++r) before.rows.push_back({r, {xlsb::number(r, 0, r), xlsb::labelSst(r, 1, 2)}});
    list.rows.push_back({0, {xlsb::labelSst(0, 0, 0), xlsb::labelSst(0, 1, 1), xlsb::label(0, 2, "备注")}});
    for (int r = 1; r < 150; ++r) {
        // Serial 1 stands in rows 1, 51 and 101. Their remainders by 3 are 1, 0 and 2, so one mark
        // meets a blank, a number and a missing flag at once. The number keeps its size, a NUMBER
        // in place of the blank adds 8 bytes, and a new one adds 18.
        std::vector<std::string> cells{xlsb::number(r, 0, r % 50)};  // serials 1..49 come three times
        if (r % 3 == 0) cells.push_back(xlsb::number(r, 1, 0));
        if (r % 3 == 1) cells.push_back(xlsb::blank(r, 1));
        cells.push_back(xlsb::label(r, 2, "note"));
        list.rows.push_back({r, cells});
    }
    for (int r = 0; r < 90; ++r) after.rows.push_back({r, {xlsb::label(r, 3, "after " + std::to_string(r))}});
    wb.sheets = {before, list, after};
    std::string file = xlsb::xls(wb);
    // The built file has to pass first, or a problem found after the marks would say nothing about
    // them.
    ASSERT_EQ(layoutProblems(file), "");
    // Each mark starts from the file the previous one wrote, so an error in a moved position would
    // carry on and add up.
    for (const char* serial : {"1", "2", "3", "33", "49"}) file = marked(file, serial, 3);
    EXPECT_EQ(layoutProblems(file), "");
    const SerialSheet sheet = SerialSheet::parse(file, "after");
    for (const serials::SerialRow& r : sheet.rows()) {
        // The serials not marked, among them the "0" of rows 50 and 100, must not have become
        // burned.
        const bool markedSerial =
            r.serial == "1" || r.serial == "2" || r.serial == "3" || r.serial == "33" || r.serial == "49";
        EXPECT_EQ(r.state == FlagState::Burned, markedSerial) << r.serial;
    }
    // The sheet after the list reads as it was.
    const auto afterSheet = dumpSheet(file, 2);
    // Each row of this sheet has one cell, so 90 cells means none was lost or gained; stopping
    // here keeps the lookup below from throwing.
    ASSERT_EQ(afterSheet.size(), 90u);
    EXPECT_EQ(afterSheet.at({89, 3}).text, "after 89");
}

TEST(Mark, AFlagOutsideItsRowsRecordedColumnsWidensTheRow) {
    xlsb::Workbook wb = xlsb::serialList({{1, {xlsb::label(1, 0, "S")}}});  // row 1 records column 0 only
    // Moves the flag header from column 1 to column 9, so the new flag of row 1 belongs in column
    // 9. Its ROW covers columns 0 up to but not including 1 and has to reach at least 10, or
    // layoutProblems reports a cell outside its ROW.
    wb.sheets[0].rows[0].cells[1] = xlsb::label(0, 9, "标志");
    const std::string after = marked(xlsb::xls(wb), "S");
    EXPECT_EQ(layoutProblems(after), "");
    EXPECT_EQ(SerialSheet::parse(after, "after").flagOf("S"), "1");
}

// A compound file keeps streams under 4096 bytes in its mini stream and larger ones in full
// sectors. A mark that pushes the workbook over that limit has to move it from one to the other,
// not just lengthen it.
TEST(Mark, ContainerGrowsFromTheMiniStreamAndAcrossSectorSizes) {
    // A workbook stream just under the mini stream's limit, then one that fills whole sectors.
    for (std::size_t sectorSize : {512, 4096}) {
        // Both limits are whole sectors in either size: 4096 is eight sectors of 512 or one of
        // 4096, and 8192 is sixteen or two.
        for (std::size_t limit : {4096, 8192}) {
            SCOPED_TRACE(testing::Message() << sectorSize << " " << limit);
            std::vector<xlsb::Row> rows;
            xlsb::Workbook wb;
            for (int r = 1;; ++r) {
                rows.push_back({r, {xlsb::number(r, 0, r), xlsb::label(r, 5, "pad")}});
                wb = xlsb::serialList(rows);
                // Adds rows until the stream comes within 30 bytes of the limit or passes it; the
                // exact size depends on the records of the last row.
                if (xlsb::workbookStream(wb).size() > limit - 30) break;
            }
            const std::string before = xlsb::xls(wb, sectorSize);
            const std::string after = marked(before, "1");
            // Row 1 has no flag cell, so the mark has to insert one. A NUMBER takes 4 header bytes
            // and 14 of data, hence the 18.
            EXPECT_GE(streamOf(after, u"Workbook").size(), limit - 30 + 18);
            EXPECT_EQ(SerialSheet::parse(after, "after").flagOf("1"), "1");
            EXPECT_TRUE(streamOf(after, u"\x05SummaryInformation") == streamOf(before, u"\x05SummaryInformation"));
            // A container consists of whole sectors, its header included, so a remainder would
            // mean a cut or badly padded last sector.
            EXPECT_EQ(after.size() % sectorSize, 0u);
            EXPECT_EQ(layoutProblems(after), "");
        }
    }
}

TEST(Mark, LargeContainerKeepsItsOtherStreams) {
    // 8 MiB is 16384 sectors of 512 bytes and needs 128 allocation table sectors, more than the
    // 109 a compound file's header can list, so at that size further table sectors must be chained
    // on.
    std::string pictures(8 << 20, '\0');
    // i * 7 alone repeats every 256 bytes and would hide sectors that changed places; i / 4096
    // makes neighbouring 4096-byte blocks differ.
    for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string workbook = xlsb::workbookStream(xlsb::serialList({{1, {xlsb::label(1, 0, "D")}}}));
    const std::string before = xlsb::compoundFile({{u"Pictures", pictures}, {u"Workbook", workbook}}).bytes;
    const std::string after = marked(before, "D");
    EXPECT_TRUE(streamOf(after, u"Pictures") == pictures) << "another stream changed";
    EXPECT_EQ(SerialSheet::parse(after, "after").flagOf("D"), "1");
}

TEST(Mark, SameSizeChangesTouchOnlyTheFlagBytes) {
    const std::string before = xlsb::xls(xlsb::serialList(
        {{1, {xlsb::label(1, 0, "S"), xlsb::number(1, 1, 0)}}, {2, {xlsb::label(2, 0, "T"), xlsb::rk(2, 1, 2)}}}));
    const std::string after = marked(marked(before, "S"), "T");
    // The loop below indexes both files by the same i, so it may run only when the sizes agree.
    ASSERT_EQ(after.size(), before.size());
    // An RK of 0 is stored as 2 and an RK of 1 as 6, one byte apart. With the two bytes of the
    // double that makes three, so a rewritten position or a relaid container would soon pass the
    // bound.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_LE(differing, 5u);  // the 8-byte 0.0 -> 1.0 differs in 2 bytes, the RK in 1
}

TEST(Mark, EveryRowOfTheSerialAndNothingWhenThereIsNothingToDo) {
    const std::string file = xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S"), xlsb::number(1, 1, 1)}},
                                                         {2, {xlsb::label(2, 0, "D"), xlsb::number(2, 1, 0)}},
                                                         {3, {xlsb::label(3, 0, "S"), xlsb::number(3, 1, 1)}},
                                                         {4, {xlsb::label(4, 0, "D")}},
                                                         {5, {xlsb::label(5, 0, "D"), xlsb::label(5, 1, "1")}}}));
    const serials::MarkPlan burned(file, "S");
    // rows() counts the rows that hold the serial, not those changed: S is found twice although
    // both flags are 1 already.
    EXPECT_EQ(burned.rows(), 2u);
    EXPECT_FALSE(burned.file());  // already burned: nothing to write
    // An unknown serial and an empty one both give zero rows rather than an error.
    EXPECT_EQ(serials::MarkPlan(file, "nope").rows(), 0u);
    EXPECT_EQ(serials::MarkPlan(file, "").rows(), 0u);
    // D has a 0 in row 2, no flag in row 4 and the text "1" in row 5. All three count, though row
    // 5 needs no change.
    const std::string after = marked(file, "D", 3);
    const SerialSheet sheet = SerialSheet::parse(after, "after");
    // The two rows of S and the three of D.
    EXPECT_EQ(sheet.stats().burned, 5u);
    EXPECT_FALSE(sheet.firstFree());
}

// Shared formulas in sheet1 as the records hold them: each SHRFMLA with the cell whose FORMULA
// record it follows, its range and its count of users; each shared cell with the cell it points at.
struct SharedFormulas {
    std::vector<std::string> ranges;  // "(row,col) rows a-b cols c-d uses n"
    std::map<std::pair<int, int>, std::pair<int, int>> pointers;
    bool operator==(const SharedFormulas&) const = default;
};

SharedFormulas sharedFormulas(const std::string& file) {
    using serials::le16;
    const serials::WorkbookFile wb(file);
    const serials::SerialTable t = serials::readSerialTable(wb.stream());
    SharedFormulas out;
    serials::SheetWalk walk(wb.stream(), t.sheetPosition);
    // The cell of the last FORMULA read, which a following SHRFMLA belongs to; (-1,-1) in a range
    // text would mean that one came before any formula.
    std::pair<int, int> previous{-1, -1};
    for (serials::Record r; walk.next(r);) {
        // SHRFMLA holds its rows in two bytes each but its columns in one byte each, and the
        // number of users at byte 7. The cast to uint8_t keeps values above 127 from turning
        // negative.
        if (r.type == serials::rt::ShrFmla) {
            const auto b = r.body;
            out.ranges.push_back("(" + std::to_string(previous.first) + "," + std::to_string(previous.second) +
                                 ") rows " + std::to_string(le16(b, 0)) + "-" + std::to_string(le16(b, 2)) + " cols " +
                                 std::to_string(std::uint8_t(b[4])) + "-" + std::to_string(std::uint8_t(b[5])) +
                                 " uses " + std::to_string(std::uint8_t(b[7])));
        }
        if (r.type != serials::rt::Formula) continue;
        previous = {le16(r.body, 0), le16(r.body, 2)};
        // The option bit 0x0008 says the formula is shared, and the first token 0x01 is PtgExp,
        // followed by the row and column pointed at. The token alone would also match members of
        // an array formula, which lack that bit.
        if ((le16(r.body, 14) & 0x0008) && r.body[22] == 0x01)
            out.pointers[previous] = {le16(r.body, 23), le16(r.body, 25)};
    }
    return out;
}

// The shared formula's text lives in the SHRFMLA behind its first cell. When that cell becomes a
// plain number, the SHRFMLA must move behind the next cell that still uses it, with a smaller
// range and count, and the remaining cells must point there; otherwise they would refer to a cell
// without a formula.
TEST(Mark, TheFirstCellOfASharedFormulaHandsItsPlaceOnToTheNext) {
    using xlsb::label, xlsb::sharedFormulaCell, xlsb::shrFmla;
    const auto column = [](const std::vector<std::string>& serials) {  // flags rows 1-4 one formula, "A" first
        std::vector<xlsb::Row> rows;
        for (int r = 1; r <= 4; ++r) {
            std::string flag = sharedFormulaCell(r, 1, 1, 1, 0);
            // Stands directly behind the first cell's FORMULA record, joined into the same string
            // so that no other cell comes between them: rows 1 to 4, column 1, four users.
            if (r == 1) flag += shrFmla(1, 4, 1, 1, 4);
            rows.push_back({r, {label(r, 0, serials[r - 1]), flag}});
        }
        return xlsb::xls(xlsb::serialList(rows));
    };
    struct Case {
        const char* name;
        std::string file;
        SharedFormulas after;
    };
    // With serials A, B, C, D the formula passes to (2,1) with rows 2-4 and 3 uses. With A, A, C,
    // D it has to skip the second cell too and goes to (3,1) with 2 uses. When no user is left, no
    // SHRFMLA and no pointers may remain.
    const Case cases[] = {
        {"a column",
         column({"A", "B", "C", "D"}),
         {{"(2,1) rows 2-4 cols 1-1 uses 3"}, {{{2, 1}, {2, 1}}, {{3, 1}, {2, 1}}, {{4, 1}, {2, 1}}}}},
        {"a column whose two first cells are A's",
         column({"A", "A", "C", "D"}),
         {{"(3,1) rows 3-4 cols 1-1 uses 2"}, {{{3, 1}, {3, 1}}, {{4, 1}, {3, 1}}}}},
        {"a column of A's only", column({"A", "A", "A", "A"}), {}},
        {"one cell",
         xlsb::xls(
             xlsb::serialList({{1, {label(1, 0, "A"), sharedFormulaCell(1, 1, 1, 1, 0) + shrFmla(1, 1, 1, 1, 1)}}})),
         {}},
        {"a row, on to the right",
         xlsb::xls(xlsb::serialList({{1,
                                      {label(1, 0, "A"), sharedFormulaCell(1, 1, 1, 1, 0) + shrFmla(1, 1, 1, 3, 3),
                                       sharedFormulaCell(1, 2, 1, 1, 5), sharedFormulaCell(1, 3, 1, 1, 6)}}})),
         {{"(1,2) rows 1-1 cols 2-3 uses 2"}, {{{1, 2}, {1, 2}}, {{1, 3}, {1, 2}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of rows comes from the file before the mark, as the cases hold A between one
        // and four times.
        const std::string after = marked(c.file, "A", SerialSheet::parse(c.file, "before").count("A"));
        EXPECT_EQ(sharedFormulas(after), c.after);
        EXPECT_EQ(flagCell(after, "A").type, serials::rt::Number);
        EXPECT_EQ(layoutProblems(after), "");
        // Every other cell reads as it did, formulas still formulas.
        auto before = dumpSheet1(c.file), now = dumpSheet1(after);
        // Takes the flags of A's rows out of both dumps, since those are meant to differ. Rows 1
        // to 4 cover all the cases; a row a case lacks is passed over.
        for (int row = 1; row <= 4; ++row) {
            const auto serial = before.find({row, 0});
            if (serial == before.end() || serial->second.text != "A") continue;
            before.erase({row, 1});
            now.erase({row, 1});
        }
        EXPECT_EQ(before, now);
    }
}

// In these flags a single cell cannot be rewritten without harm to others, so the mark must give
// up before it writes and name the reason in its message.
TEST(Mark, FormulasThatSpanCellsAreRefusedClearly) {
    // A complete formula of its own with a SHRFMLA behind it: the record that follows is enough
    // for a refusal, even though the cell does not point at a shared formula.
    std::string anchor = xlsb::formulaNumber(1, 1, 0) + xlsb::record(serials::rt::ShrFmla, std::string(16, '\0'));
    std::string arrayMember = xlsb::formulaNumber(1, 1, 0);
    // 4 bytes of record header, then 22 of cell data before the first formula token.
    arrayMember[4 + 22] = 0x01;  // its formula is PtgExp, and not of a shared formula
    // The first cell of a shared formula filling a block: what is left of it is no range.
    const std::string block = xlsb::sharedFormulaCell(1, 1, 1, 1, 0) + xlsb::shrFmla(1, 2, 1, 2, 4);
    for (const std::string& flag : {anchor, arrayMember, block}) {
        const testfiles::TempFolder folder;
        const std::string path = folder.file("f.xls");
        const std::string before = xlsb::xls(xlsb::serialList({{1, {xlsb::label(1, 0, "S"), flag}}}));
        testfiles::writeFile(path, before);
        try {
            serials::markSerialBurned(path, "S");
            // Reached only when the mark went through without an error.
            ADD_FAILURE() << "marked";
        } catch (const serials::WorkbookError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "序列号“S”未能标记为已烧录：工作簿“" + path +
                          "”中该序列号的标志单元格带有共享公式、数组公式或模拟运算表，无法单独改写");
        }
        EXPECT_TRUE(testfiles::readFile(path) == before) << "the workbook changed";
    }
}

}  // namespace

// Whatever follows the last substream's EOF is no record of the workbook: next reads up to it,
// and mark stops there too, leaving it as it was.
TEST(Mark, BytesAfterTheLastEofAreLeftAsTheyAre) {
    // The lengths are given because the texts contain NULs. The second trailer announces 255 bytes
    // and brings two; its "ab" is a separate literal because both letters are hex digits and would
    // otherwise join the \x00 escape. The BOF announces 16 bytes and also brings two.
    const std::pair<const char*, std::string> trailers[] = {
        {"three stray bytes", "\x01\x02\x03"},
        {"a record running past the end", std::string("\x34\x12\xFF\x00"
                                                      "ab",
                                                      6)},
        {"zeros", std::string(600, '\0')},
        {"a BOF cut short", std::string("\x09\x08\x10\x00\x00\x06", 6)},
    };
    for (const auto& [name, trailer] : trailers) {
        // The number's record keeps its size; the text's shrinks, and positions after it move.
        for (const std::string& flag : {xlsb::number(1, 1, 0), xlsb::label(1, 1, "free")}) {
            // A NUMBER record is 18 bytes long and the text's record is not, which is enough to
            // name the flag in the trace.
            SCOPED_TRACE(std::string(name) + (flag.size() == 18 ? ", a number" : ", a text"));
            const std::string stream =
                xlsb::workbookStream(xlsb::serialList({{1, {xlsb::label(1, 0, "S"), flag}}})) + trailer;
            const std::string before = xlsb::compoundFile({{u"Workbook", stream}}).bytes;
            // Shows that reading copes with the trailer before the mark is tried, so a later
            // failure belongs to the mark.
            ASSERT_EQ(SerialSheet::parse(before, "t.xls").firstFree(), "S");
            const std::string after = marked(before, "S");
            EXPECT_EQ(SerialSheet::parse(after, "t.xls").firstFree(), std::nullopt);
            const std::string newStream = streamOf(after, u"Workbook");
            // Measured from the end, because the shorter text record moves the trailer forward
            // while its bytes have to stay the same.
            EXPECT_EQ(newStream.substr(newStream.size() - trailer.size()), trailer);
        }
    }
}

// The check of records rewritten in place, given what a faulty mark could have written in their
// stead: the flag left free, a neighbour in the same record changed, a record's length or row
// changed. Changes outside the marked flags' records are left to the full read-back.
TEST(Mark, TheCheckOfRecordsRewrittenInPlaceCatchesWhatTheMarkMustNotChange) {
    const std::string stream = xlsb::workbookStream(
        xlsb::serialList({{1, {xlsb::label(1, 0, "S"), xlsb::number(1, 1, 1)}},
                          {2, {xlsb::label(2, 0, "T"), xlsb::mulRk(2, 1, {0 << 2 | 2, 7 << 2 | 2, 8 << 2 | 2}, 31)}}}));
    const serials::SerialTable table = serials::readSerialTable(stream);
    std::vector<serials::RowCells> marked;
    serials::RowWalk walk(table);
    for (serials::RowCells r; walk.next(r);) {
        if (r.row == 2) marked.push_back(r);
    }
    ASSERT_EQ(marked.size(), 1u);
    const std::size_t mulRk = marked[0].flag.record, rkAt = mulRk + 4 + 6;  // the first RK's value
    const serials::RowCells other = [&] {
        serials::RowWalk again(table);
        serials::RowCells r;
        again.next(r);
        return r;
    }();
    struct Case {
        const char* name;
        std::size_t at;
        std::string bytes;    // written there
        const char* outcome;  // "ok", "fault" or "full check"
    };
    const std::string one("\x06\x00\x00\x00", 4);  // the RK of 1
    const Case cases[] = {
        {"the flag burned", rkAt, one, "ok"},
        {"the flag left free", rkAt, std::string("\x02\x00\x00\x00", 4), "fault"},
        {"a neighbour burned instead", rkAt + 6, one, "fault"},
        {"the flag and a neighbour", rkAt, one + std::string("\x1F\x00", 2) + one, "fault"},
        {"the record's row", mulRk + 4, std::string("\x03\x00", 2), "fault"},
        {"the record's length", mulRk + 2, std::string("\x0A\x00", 2), "fault"},
        {"another row's flag", other.flag.record + 4 + 6, std::string(8, '\0'), "full check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string now = stream;
        now.replace(c.at, c.bytes.size(), c.bytes);
        const std::vector<serials::Pieces::Span> changed{{c.at, c.bytes.size()}};
        std::string outcome;
        try {
            outcome = serials::verifyRewrittenRecords(now, table, marked, changed) ? "ok" : "full check";
        } catch (const serials::MarkVerifyFailed&) {
            outcome = "fault";
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

// What was written, compared with the pieces it was written from: the stretches that are not the
// old file's own bytes at their own place are told, whatever bytes they hold.
TEST(Mark, WrittenBytesAreComparedWithTheirPiecesAndTheChangedStretchesTold) {
    const std::string base = "abcdefghij";
    serials::Pieces p;
    p.refer(std::string_view(base).substr(0, 3));
    p.add("XY");                                   // bytes of its own: 3-4
    p.refer(std::string_view(base).substr(5, 2));  // 5-6, in place
    p.refer(std::string_view(base).substr(0, 1));  // the old file's, moved: 7
    p.refer(std::string_view(base).substr(8, 2));  // 8-9, in place
    p.patch(9, "Z");                               // 9
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    const auto same = [&](const std::string& written, Spans* changed) {
        std::vector<serials::Pieces::Span> spans;
        const bool is = p.same(written, base, spans);
        for (const auto& s : spans) changed->push_back({s.at, s.length});
        return is;
    };
    Spans changed;
    EXPECT_TRUE(same("abcXYfgaiZ", &changed));
    EXPECT_EQ(changed, (Spans{{3, 2}, {7, 1}, {9, 1}}));
    for (const char* wrong : {"abcXYfgaiz", "abcXYfgai", "abcXYfgaiZ!", "Abcxyfgaiz"}) {
        Spans ignored;
        EXPECT_FALSE(same(wrong, &ignored)) << wrong;
    }
}

// A sheet1 that its BOUNDSHEET finds but the walk over the stream's substreams does not close (its
// EOF missing at the stream's end) can be read, but is not marked: positions are moved by that walk.
TEST(Mark, ASheet1ThatTheStreamsWalkDoesNotCloseIsReadButNotMarked) {
    const xlsb::Workbook wb = xlsb::serialList(
        {{1, {xlsb::label(1, 0, "S"), xlsb::number(1, 1, 0)}}, {2, {xlsb::label(2, 0, "T"), xlsb::number(2, 1, 0)}}});
    const std::string whole = xlsb::workbookStream(wb);
    const std::string eof("\x0A\x00\x00\x00", 4);
    ASSERT_EQ(whole.substr(whole.size() - 4), eof);
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "its EOF missing");
        const std::string before =
            xlsb::compoundFile({{u"Workbook", closed ? whole : whole.substr(0, whole.size() - 4)}}).bytes;
        ASSERT_EQ(SerialSheet::parse(before, "t.xls").firstFree(), "S");
        std::string refusal;
        try {
            const serials::MarkPlan plan(before, "T");
            ASSERT_TRUE(plan.file());
            plan.verify(plan.file()->str());
        } catch (const serials::BadWorkbook& e) {
            refusal = e.what();
        }
        EXPECT_EQ(refusal.find("工作表的位置无效") != std::string::npos, !closed) << refusal;
    }
}
