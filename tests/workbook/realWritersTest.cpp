// Workbooks from independent writers (xlwt, LibreOffice): read alike, and once marked, read back
// by independent readers (xlrd, LibreOffice) with only the flags changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/testFiles.h"
#include "workbook/serialBook.h"

namespace {

const std::string kFixtures = FIXTURES_DIR;
// Must stay above kCompare, which is built from it: constants in one file are initialised in the
// order they are written.
const std::string kScripts = SCRIPTS_DIR;
// Only the flags of the given serials changed, as xlrd reads the two files.
const std::string kCompare = "/usr/bin/python3 '" + kScripts + "/../workbooks/check_workbooks.py' compare";

// The stem names a workbook in the fixtures folder without its ".xls", and it also begins the
// names of the marked copy and of the CSV files made from both.
struct Fixture {
    const char* stem;
    std::vector<std::string> serials;  // marked one after the other
};

// The marks add up in one copy, so each works on a file that the earlier ones have already
// rewritten. Serials must be spelled as the reader returns them, for instance "1007.5" for a
// number cell. Both writers' copies of a workbook get the same list.
const Fixture kMarked[] = {
    {"basic", {"A-1003", "1004", "1005", "Q\"1006", "1007.5", "123456789012345", "1001", "S-1010"}},
    {"basic-lo", {"A-1003", "1004", "1005", "Q\"1006", "1007.5", "123456789012345", "1001", "S-1010"}},
    {"reordered", {"R2", "R3", "R4"}},
    {"reordered-lo", {"R2", "R3", "R4"}},
    {"many", {"序列号-02000", "序列号-02002", "序列号-02499"}},
    {"many-lo", {"序列号-02000", "序列号-02002", "序列号-02499"}},
    {"formulas-lo", {"F3", "F4", "F5", "F6", "F7"}},
    {"shared-lo", {"M2", "M3", "M4"}},  // each in turn the first cell of the shared formula
    {"sheet1-lo", {"5000", "5003", "5039"}},
};

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. A serial such as Q"1006
// passes through unchanged.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Error output is merged into the result, so a test that expects "" fails on a warning as well as
// on a bad exit. The number shown after "exit" is the status from pclose, in which an exit code of
// 1 appears as 256.
std::string run(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Comes after the output has been read to its end; closing the pipe earlier could cut the
    // command off while it is still writing.
    const int status = pclose(pipe);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

// Splits each line on commas outside quotes. Quoting starts afresh with every line, so a field
// must not contain a line break. A line such as "Q""1006",1 gives the two fields Q"1006 and 1, and
// an empty line gives one empty field.
std::vector<std::vector<std::string>> csvRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(testfiles::readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Tested before the plain quote below: inside quotes a doubled quote stands for one
            // character, and treating it as two toggles would lose it.
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

TEST(RealWriters, EachWritersCopyReadsTheSame) {
    for (const char* stem : {"basic", "reordered", "many"}) {
        SCOPED_TRACE(stem);
        const auto xlwt = serials::SerialSheet::read(kFixtures + "/" + stem + ".xls").rows();
        const auto lo = serials::SerialSheet::read(kFixtures + "/" + stem + "-lo.xls").rows();
        // Stops on a difference in length, since the loop indexes both lists with the same i.
        ASSERT_EQ(xlwt.size(), lo.size());
        for (std::size_t i = 0; i < xlwt.size(); ++i) {
            EXPECT_EQ(xlwt[i].serial, lo[i].serial);
            EXPECT_EQ(xlwt[i].flag, lo[i].flag);
            EXPECT_EQ(xlwt[i].state, lo[i].state);
        }
    }
    const auto basic = serials::SerialSheet::read(kFixtures + "/basic.xls");
    EXPECT_EQ(basic.firstFree(), "A-1003");
    EXPECT_EQ(basic.flagOf("1002"), "1");
    // A flag cell holding TRUE is reported by that text and does not count as 1, which is why
    // 1007.5 can still be marked in the next test.
    EXPECT_EQ(basic.flagOf("1007.5"), "TRUE");
    EXPECT_EQ(basic.flagOf("123456789012345"), "");
    EXPECT_EQ(basic.stats().rows, 10u);  // the row without a serial is no serial
    // The flags here are results of formulas, read from the values stored in the file.
    const auto formulas = serials::SerialSheet::read(kFixtures + "/formulas-lo.xls");
    EXPECT_EQ(formulas.flagOf("F1"), "1");
    EXPECT_EQ(formulas.flagOf("2002"), "1");
    EXPECT_EQ(formulas.firstFree(), "F3");
}

// Works in two rounds. Each fixture is copied, marked and compared through xlrd; then LibreOffice
// turns all originals and copies into CSV in a single start, and the sheets are compared field by
// field.
TEST(RealWriters, MarkedWorkbooksReadBackInXlrdAndLibreOffice) {
    const testfiles::TempFolder folder;
    std::vector<std::string> toOpen;
    for (const Fixture& f : kMarked) {
        SCOPED_TRACE(f.stem);
        const std::string original = kFixtures + "/" + f.stem + ".xls";
        const std::string marked = folder.file(std::string(f.stem) + "-marked.xls");
        // Marking rewrites the file in place, so it is done on a copy and the fixture stays fit
        // for comparison.
        std::filesystem::copy_file(original, marked);
        for (const std::string& serial : f.serials) EXPECT_GE(serials::markSerialBurned(marked, serial), 1u) << serial;
        std::string command = kCompare + " " + shellQuoted(original) + " " + shellQuoted(marked);
        for (const std::string& serial : f.serials) command += " " + shellQuoted(serial);
        EXPECT_EQ(run(command), "");
        toOpen.push_back(original);
        toOpen.push_back(marked);
    }

    std::string command =
        "/usr/bin/python3 " + shellQuoted(kScripts + "/libreOfficeReads.py") + " " + shellQuoted(folder.file("csv"));
    for (const std::string& f : toOpen) command += " " + shellQuoted(f);
    // Must stop the test, because everything below reads the CSV files this command writes.
    ASSERT_EQ(run(command), "");
    for (const Fixture& f : kMarked) {
        SCOPED_TRACE(f.stem);
        const auto flags = serials::SerialSheet::read(folder.file(std::string(f.stem) + "-marked.xls"));
        bool sawSheet1 = false;
        for (const auto& entry : std::filesystem::directory_iterator(testfiles::toPath(folder.file("csv")))) {
            const std::string name = testfiles::fromPath(entry.path().filename());
            // The prefix includes "-marked-" so that "basic" does not pick up the files of
            // "basic-lo": "basic-lo-marked-Sheet1.csv" does not start with "basic-marked-".
            const std::string prefix = std::string(f.stem) + "-marked-";
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string sheet = name.substr(prefix.size());
            // The original's sheet has the same name without "-marked", so
            // "basic-marked-Sheet1.csv" is compared with "basic-Sheet1.csv".
            const auto before = csvRows(folder.file("csv/" + std::string(f.stem) + "-" + sheet));
            const auto after = csvRows(entry.path().string());
            ASSERT_EQ(before.size(), after.size()) << sheet;
            if (sheet != "Sheet1.csv" && sheet != "sheet1.csv") {
                EXPECT_EQ(before, after) << sheet;
                continue;
            }
            // Without this note a folder with no matching CSV would let the loop pass having
            // compared nothing.
            sawSheet1 = true;
            // The flags LibreOffice shows: 1 for every marked serial; every other field as before.
            std::size_t header = 0;
            // The header need not be the first row, so it is searched for by the exact name of the
            // serial column.
            while (header < before.size() &&
                   std::find(before[header].begin(), before[header].end(), "序列号") == before[header].end()) {
                ++header;
            }
            ASSERT_LT(header, before.size());
            const auto& names = before[header];
            // A name that is not found gives the number of header fields, an index past the end;
            // this is one reason serialCol is checked against the row's size before use.
            const auto column = [&](const char* n) {
                return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
            };
            const std::size_t serialCol = column("序列号"), flagCol = column("标志");
            for (std::size_t r = header + 1; r < before.size(); ++r) {
                const bool isMarked = serialCol < after[r].size() && std::find(f.serials.begin(), f.serials.end(),
                                                                               after[r][serialCol]) != f.serials.end();
                // Runs to the longer of the two rows and takes a missing field as empty, so a
                // field that appears or disappears at the end of a row is noticed too.
                for (std::size_t c = 0; c < std::max(before[r].size(), after[r].size()); ++c) {
                    const std::string was = c < before[r].size() ? before[r][c] : "";
                    const std::string now = c < after[r].size() ? after[r][c] : "";
                    // Every row of a marked serial must show 1, whatever it showed before; any
                    // other field, flags of other serials included, must be as it was.
                    EXPECT_EQ(now, isMarked && c == flagCol ? "1" : was) << sheet << " row " << r << " col " << c;
                }
            }
        }
        EXPECT_TRUE(sawSheet1);
        for (const std::string& serial : f.serials) EXPECT_EQ(flags.flagOf(serial), "1") << serial;
    }
}

// The first cell of a shared formula becomes a flag and the next cell takes its place: LibreOffice
// reads every other cell with its formula as before.
TEST(RealWriters, FirstCellsOfSharedFormulasKeepTheRestComputed) {
    const testfiles::TempFolder folder;
    const std::string loShared = kScripts + "/../workbooks/fixtures/lo_shared.xls";
    // The second serial of each pair is marked in a file where the shared formula has already
    // moved to a new first cell, so the moved formula is itself put to the test.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {kFixtures + "/shared-lo.xls", {"M2", "M5"}},
        {loShared, {"8112", "8115"}},  // the first of a run of six, then a free one among them
    };
    int n = 0;
    std::string pairs;  // for one start of LibreOffice
    for (const auto& [original, serials] : cases) {
        // The copies are numbered because both stay in the folder until LibreOffice opens them
        // after the loop.
        const std::string marked = folder.file("marked" + std::to_string(++n) + ".xls");
        std::filesystem::copy_file(original, testfiles::toPath(marked));
        std::string quoted;
        for (const std::string& serial : serials) {
            EXPECT_EQ(serials::markSerialBurned(marked, serial), 1u) << serial;
            quoted += " " + shellQuoted(serial);
        }
        const std::string args = shellQuoted(original) + " " + shellQuoted(marked) + quoted;
        EXPECT_EQ(run(kCompare + " " + args), "") << original;
        // Each group is the original, the marked copy and the serials, and " -- " separates one
        // group from the next, so the script can tell where a list of serials ends.
        pairs += (pairs.empty() ? " " : " -- ") + args;
    }
    EXPECT_EQ(run("/usr/bin/python3 " + shellQuoted(kScripts + "/libreOfficeFormulas.py") + " " +
                  shellQuoted(folder.file("fods")) + pairs),
              "");
}

}  // namespace
