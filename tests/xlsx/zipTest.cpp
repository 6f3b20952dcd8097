// The zip layer: entries read through their central directory in every layout the package may
// have, one entry replaced while every other keeps its bytes, an edited part deflated a block at
// a time and read back whole wherever its blocks end, and damaged zips refused with their cause.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xlsx/tinyZip.h"
#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/parallelDeflate.h"
#include "workbook/xlsx/partEdits.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/zipArchive.h"
#include "workbook/xlsx/zipBytes.h"
#include "workbook/xlsx/zipRewrite.h"

namespace {

using tinyzip::Entry;

std::vector<Entry> three() {
    // The damages below count on this order: a.xml comes first, so its local header sits at offset
    // 0 and, with a five-letter name after the 30 header bytes, its data begins at 35.
    return {
        {"a.xml", "<a>first</a>"}, {"B/b.xml", std::string(5000, 'b') + "<b/>"}, {"c.bin", "stored as it is", false}};
}

std::string zipFailure(const std::string& bytes) {
    try {
        const xlsx::ZipArchive zip(bytes);
        // A wrong checksum or broken deflate data shows only once the entry is read, so opening
        // the archive is not enough. An exception other than BadXlsx escapes and fails the calling
        // test.
        for (const auto& e : zip.entries()) xlsx::readEntry(zip, e, xlsx::PartKind::Small);
    } catch (const xlsx::BadXlsx& e) {
        return e.what();
    }
    return "";
}

// The part with its edits made, deflated.
xlsx::DeflatedPart deflatedWith(xlsx::ByteSource& part, const std::vector<xlsx::PartEdit>& edits) {
    xlsx::EditedPart edited(part, edits);
    return xlsx::deflatePart(edited);
}

// `chunk` sets how the source cuts up the text. Varying it moves the seams across the edits, and
// the result must not change with it.
std::string inflatedEdit(const std::string& text, const std::vector<xlsx::PartEdit>& edits, std::size_t chunk) {
    xlsx::ChunkedBytes bytes(text, chunk);
    const xlsx::DeflatedPart part = deflatedWith(bytes, edits);
    // The original text goes in as the single entry x only to be replaced, so what readEntry
    // returns at the end is the deflated part, inflated again.
    const std::string zip = tinyzip::zip({{"x", text}});
    // Put the part into a zip of its own to read it back through the reader.
    xlsx::ZipArchive archive(zip);
    const std::string replaced = xlsx::withEntryReplaced(archive, archive.entries()[0], part).str();
    const xlsx::ZipArchive back(replaced);
    return xlsx::readEntry(back, back.entries()[0], xlsx::PartKind::Small);
}

TEST(Zip, EveryLayoutReadsAndOneEntryIsReplacedAlone) {
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64);
        const std::string bytes = tinyzip::zip(three(), zip64);
        const xlsx::ZipArchive zip(bytes);
        ASSERT_EQ(zip.entries().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(zip.entries()[i].name, three()[i].name);
            EXPECT_EQ(xlsx::readEntry(zip, zip.entries()[i], xlsx::PartKind::Small), three()[i].data);
        }
        // A leading slash and the letter case do not count in a lookup, but the folder does: b.xml
        // alone must not find B/b.xml.
        EXPECT_EQ(zip.find("/b/B.XML"), &zip.entries()[1]);
        EXPECT_EQ(zip.find("b.xml"), nullptr);

        const std::string text = "<a>first, and much longer now: " + std::string(300, 'x') + "</a>";
        xlsx::ChunkedBytes source(text);
        // The new data may differ in length and move the entries behind it, so the loop below
        // takes was.local and now.local each from its own archive before comparing the records
        // byte for byte.
        const std::string out = xlsx::withEntryReplaced(zip, zip.entries()[0], xlsx::deflatePart(source)).str();
        const xlsx::ZipArchive back(out);
        ASSERT_EQ(back.entries().size(), 3u);
        EXPECT_EQ(xlsx::readEntry(back, back.entries()[0], xlsx::PartKind::Small), text);
        EXPECT_EQ(back.entries()[0].localSize.has_value(), zip64);  // ZIP64 stays ZIP64
        for (std::size_t i = 1; i < 3; ++i) {
            const auto &was = zip.entries()[i], &now = back.entries()[i];
            EXPECT_EQ(zip.data(was), back.data(now));
            EXPECT_EQ(bytes.substr(was.local, was.localLength), out.substr(now.local, now.localLength));
            EXPECT_EQ(was.crc, now.crc);
            EXPECT_EQ(xlsx::readEntry(back, now, xlsx::PartKind::Small), three()[i].data);
        }
    }
}

TEST(Zip, EditsReplaceAndInsertWhereverTheChunksEnd) {
    const std::string text = "<row><c r=\"A1\"/><c r=\"B1\"><v>0</v></c></row>";
    // Offsets count in the unedited text: the A1 cell ends at 16 and the B1 cell at 38, so the
    // first edit replaces B1 whole and the second, with begin equal to end, inserts C1 right
    // behind it.
    const std::vector<xlsx::PartEdit> edits = {{16, 38, "<c r=\"B1\"><v>1</v></c>"}, {38, 38, "<c r=\"C1\"/>"}};
    // Chunks of 16 end just where the first edit begins, 17 one byte inside it, 38 where it ends
    // and the insert stands; 100 holds the 44 bytes in one chunk.
    for (std::size_t chunk : {1, 2, 7, 16, 17, 38, 100}) {
        EXPECT_EQ(inflatedEdit(text, edits, chunk), "<row><c r=\"A1\"/><c r=\"B1\"><v>1</v></c><c r=\"C1\"/></row>")
            << chunk;
    }
    // Inserts at offset 0 and at the text's end, where there is no byte before or after them to
    // hang on to.
    EXPECT_EQ(inflatedEdit(text, {{0, 0, "<!-- -->"}, {text.size(), text.size(), "\n"}}, 5), "<!-- -->" + text + "\n");
}

// Sheet-like rows whose serials vary, so that the deflate finds matches near and far.
std::string rowsOf(std::size_t size) {
    std::string out;
    std::uint32_t serial = 12345;
    for (int r = 1; out.size() < size; ++r) {
        // Unsigned arithmetic wraps by definition, so a given size yields the same rows on each
        // run and the expected text can be rebuilt.
        serial = serial * 1103515245u + 12345u;
        out += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
               std::to_string(serial % 100000000) + "</v></c><c r=\"B" + std::to_string(r) + "\"><v>0</v></c></row>";
    }
    // The loop stops at or past `size`, and the cut may fall inside a row: the cases need exact
    // lengths, not well-formed XML.
    out.resize(size);
    return out;
}

// The expected result, made without the code under test. Working from the last edit back keeps the
// earlier offsets valid: a 22-byte cell put in at 100 first would shift whatever follows by 22.
// The edits must therefore be in ascending order and not overlap.
std::string applied(std::string text, const std::vector<xlsx::PartEdit>& edits) {
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        text.replace(static_cast<std::size_t>(e->begin), static_cast<std::size_t>(e->end - e->begin), e->text);
    return text;
}

// The part is deflated a block at a time: what comes out where blocks meet.
struct BlockCase {
    const char* name;
    std::size_t size;
    // Offsets into the text before any edit, as in applied().
    std::vector<xlsx::PartEdit> edits;
    std::size_t chunk = 1 << 16;
};

TEST(Zip, AnEditedPartReadsBackWhereverItsBlocksEnd) {
    const std::size_t B = xlsx::kDeflateBlock;
    const std::string cell = "<c r=\"B7\"><v>1</v></c>";
    // Input and output boundaries part ways once an edit changes the length. In the first edited
    // case 10 bytes around B give way to 40, so the x's run from B - 5 to B + 35 in the output.
    // The two inserts of 22 bytes bring B - 44 up to exactly B, and the swallowing edit takes out
    // B + 2000 bytes, the whole second block among them.
    const BlockCase cases[] = {
        {"empty", 0, {}},
        {"one byte", 1, {}},
        {"a byte short of a block", B - 1, {}},
        {"a block", B, {}},
        {"a byte past a block", B + 1, {}},
        {"several blocks", 5 * B + 777, {}, 4096},
        {"several blocks exactly", 3 * B, {}, B + 3},
        {"an edit across the first boundary, its text across the output's",
         2 * B + 10,
         {{B - 5, B + 5, std::string(40, 'x')}}},
        {"an insert at a boundary", 2 * B, {{B, B, cell}}, 1000},
        {"inserts filling a block to its end",
         B - 2 * cell.size(),
         {{100, 100, cell}, {B - 2 * cell.size(), B - 2 * cell.size(), cell}}},
        {"an insert longer than a block", B + 50, {{B / 2, B / 2, rowsOf(B + 100)}}},
        {"an edit swallowing a boundary", 3 * B, {{B - 1000, 2 * B + 1000, cell}}, 7777},
        {"edits in every block",
         4 * B + 3,
         {{0, 0, cell},
          {B - 1, B + 1, cell},
          {2 * B - 30, 2 * B + 30, ""},
          {3 * B, 3 * B + 1, cell},
          {4 * B + 3, 4 * B + 3, cell}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = rowsOf(c.size);
        const std::string got = inflatedEdit(text, c.edits, c.chunk);
        const std::string want = applied(text, c.edits);
        // The sizes must match before the comparison below: std::mismatch is given no end for
        // `want` and would run past it if `got` were longer.
        ASSERT_EQ(got.size(), want.size());
        // Compared as a bool, so that a failure prints the first differing offset instead of two
        // texts of several blocks.
        EXPECT_TRUE(got == want) << "differs from byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
    }
}

// A part whose inflate fails after `good` bytes, as a damaged entry's does.
class FailingPart final : public xlsx::ByteSource {
public:
    explicit FailingPart(std::size_t good) : text_(rowsOf(good)), rest_(text_) {}
    std::string_view more() override {
        // An empty chunk would mean a regular end of the part; throwing here makes the fault come
        // only after the `good` bytes have been handed out.
        if (rest_.empty()) throw xlsx::BadXlsx("damaged");
        // At most 65536 bytes a call; substr cuts the last chunk to what is left.
        const std::string_view out = rest_.substr(0, 1 << 16);
        rest_.remove_prefix(out.size());
        return out;
    }

private:
    // Must stay declared before rest_, which views it: members are initialised in this order. A
    // copied object's rest_ would still point into the original's text.
    std::string text_;
    std::string_view rest_;
};

TEST(Zip, ASourceThatFailsStopsTheDeflateWithItsFault) {
    // The fault comes on the first pull, inside the first block, right at its end, and after nine
    // full blocks, when earlier blocks have already been filled.
    for (std::size_t good : {std::size_t{0}, std::size_t{1000}, xlsx::kDeflateBlock, 9 * xlsx::kDeflateBlock + 5}) {
        SCOPED_TRACE(good);
        FailingPart part(good);
        try {
            // The insert lies within the bytes that do arrive, so the fault has to pass through
            // the edited source as well as the deflate.
            deflatedWith(part, {{good / 2, good / 2, "<c/>"}});
            // ADD_FAILURE lets the remaining sizes run, where FAIL would leave the test.
            ADD_FAILURE() << "deflated";
        } catch (const xlsx::BadXlsx& e) {
            EXPECT_STREQ(e.what(), "damaged");
        }
    }
}

// Damage done to a good zip, and the cause it must be refused with.
struct Damage {
    const char* name;
    bool zip64;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need they
    // work out from the zip.
    void (*apply)(std::string& zip);
    // A piece of the message, looked for anywhere in it.
    const char* cause;
};

// Right only for a zip without a trailing comment, where the 22-byte end record closes the file.
std::size_t endRecord(const std::string& z) { return z.size() - 22; }
std::size_t centralStart(const std::string& z) { return xlsx::le32(z, endRecord(z) + 16); }
void put(std::string& z, std::size_t at, std::uint64_t v, unsigned width) { xlsx::putLe(z, at, v, width); }

// Fields that stand in both the local header and the directory are changed in both where the fault
// itself is wanted; changing one side tests the disagreement. In the ZIP64 cases the 20-byte
// locator lies right before the end record and the 56-byte ZIP64 end record before that, hence the
// - 20 and - 56.
const Damage kDamages[] = {
    {"empty", false, [](std::string& z) { z.clear(); }, "找不到 zip 压缩包的目录"},
    {"no end record", false, [](std::string& z) { z.resize(z.size() - 10); }, "找不到 zip 压缩包的目录"},
    {"more entries than the directory holds", false,
     [](std::string& z) { put(z, endRecord(z) + 10, 9, 2), put(z, endRecord(z) + 8, 9, 2); }, "条目数与其大小不符"},
    {"directory past the file", false, [](std::string& z) { put(z, endRecord(z) + 16, z.size(), 4); }, "超出文件范围"},
    {"spanned", false, [](std::string& z) { put(z, endRecord(z) + 4, 1, 2); }, "分卷"},
    {"local header gone", false, [](std::string& z) { z[0] = 'X'; }, "本地文件头无效"},
    {"local name differs", false, [](std::string& z) { z[30] = 'X'; }, "本地文件头与目录不符"},
    {"local size differs", false, [](std::string& z) { put(z, 22, 99, 4); }, "大小或校验和不符"},
    {"encrypted", false, [](std::string& z) { put(z, 6, 1, 2), put(z, centralStart(z) + 8, 1, 2); }, "加密"},
    {"unknown method", false, [](std::string& z) { put(z, 8, 14, 2), put(z, centralStart(z) + 10, 14, 2); },
     "压缩方法 14"},
    {"overlapping data", false,
     [](std::string& z) {  // the first entry's data, behind a descriptor flag, claims the second's header
         // With this flag the local header may leave its sizes to the descriptor, so the larger
         // size in the directory is not refused as a mere mismatch. The 40 extra bytes cover the
         // next header with its seven-letter name, 30 + 7 = 37.
         put(z, 6, 8, 2);
         put(z, centralStart(z) + 20, xlsx::le32(z, centralStart(z) + 20) + 40, 4);
     },
     "相互重叠"},
    {"CRC", false, [](std::string& z) { put(z, 14, 1, 4), put(z, centralStart(z) + 16, 1, 4); },
     "校验和（CRC-32）不符"},
    {"deflate data", false, [](std::string& z) { z[35] = static_cast<char>(0xFF), z[36] = static_cast<char>(0xFF); },
     "a.xml"},
    {"ZIP64 field without its extra", false, [](std::string& z) { put(z, centralStart(z) + 24, 0xFFFFFFFF, 4); },
     "缺少 ZIP64 扩展字段"},
    {"ZIP64 offset without its records", false, [](std::string& z) { put(z, endRecord(z) + 16, 0xFFFFFFFF, 4); },
     "缺少 ZIP64 目录结尾记录"},
    {"ZIP64 end record moved", true, [](std::string& z) { put(z, endRecord(z) - 20 + 8, 3, 8); },
     "ZIP64 目录结尾记录的位置无效"},
    {"ZIP64 directory encrypted", true, [](std::string& z) { put(z, endRecord(z) - 20 - 56 + 14, 62, 2); },
     "不支持的 ZIP64"},
    {"ZIP64 on several disks", true, [](std::string& z) { put(z, endRecord(z) - 20 + 16, 2, 4); }, "分卷"},
};

TEST(Zip, DamageIsRefusedWithItsCause) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        std::string zip = tinyzip::zip(three(), d.zip64);
        // The zip must read without fault first, or the cause found below might not come from the
        // damage.
        ASSERT_EQ(zipFailure(zip), "");
        d.apply(zip);
        // A damage that goes unnoticed gives an empty text, in which no cause is found, so it
        // fails here too.
        EXPECT_NE(zipFailure(zip).find(d.cause), std::string::npos) << zipFailure(zip);
    }
}

TEST(Zip, NoEntryInflatesPastItsBound) {
    const std::string zeros(20 << 20, '\0');  // 20 MB of nothing, a few kilobytes deflated
    const std::string bytes = tinyzip::zip({{"big.xml", zeros}});
    const xlsx::ZipArchive zip(bytes);
    try {
        // Constructing the stream must throw already; more() is not called here.
        xlsx::EntryStream stream(zip, zip.entries()[0], xlsx::PartKind::Small);
        FAIL() << "inflated";
    } catch (const xlsx::BadXlsx& e) {
        EXPECT_NE(std::string(e.what()).find("解压后超过 16 MB"), std::string::npos) << e.what();
    }
    xlsx::EntryStream sheet(zip, zip.entries()[0], xlsx::PartKind::Sheet);  // a sheet may be that large
    std::uint64_t total = 0;
    // An empty chunk ends the stream. The chunks are only counted, never kept, so the total proves
    // that the whole sheet came through.
    for (std::string_view chunk; !(chunk = sheet.more()).empty();) total += chunk.size();
    EXPECT_EQ(total, zeros.size());
}

}  // namespace
