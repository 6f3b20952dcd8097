// Everything that is not a usable workbook gives a clear error naming the file and the cause,
// never a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/xlsBuilder.h"
#include "workbook/serialBook.h"

using serials::SerialSheet;

namespace {

// Hands the serial sheet parser byte strings built or damaged in memory and checks the error text
// that comes back. Every test goes through errorOf, which parses under the name t.xls and returns
// the WorkbookError's text, or "(no error)" if parsing succeeds. An exception of another type
// passes through and fails the test. Inputs start from a small valid list and are spoiled at one
// level: workbook records, sector chains, directory entry or raw bytes.
std::string errorOf(const std::string& bytes) {
    try {
        SerialSheet::parse(bytes, "t.xls");
    } catch (const serials::WorkbookError& e) {
        return e.what();
    }
    return "(no error)";
}

// Row r holds the serial r and the flag 0, and row 0 is left to the header. listOf(2) therefore
// lists the free serials 1 and 2, and listOf(0) has no serials.
xlsb::Workbook listOf(int rows) {
    std::vector<xlsb::Row> list;
    for (int r = 1; r <= rows; ++r) list.push_back({r, {xlsb::number(r, 0, r), xlsb::number(r, 1, 0)}});
    return xlsb::serialList(list);
}

// Overwrites four bytes in little-endian order, so 0x00FFFFF0 is stored as F0 FF FF 00. The caller
// must make sure that at + 3 is inside the string.
void set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
}

// Wraps the data as the only stream of a compound file, so a case can pair any stream name with
// any content.
std::string withStream(std::u16string name, const std::string& data) {
    return xlsb::compoundFile({{name, data}}).bytes;
}

TEST(BadInput, EachCauseHasItsClearText) {
    const std::string wrongFormat = "工作簿“t.xls”不是 Excel 工作簿（.xls、.xlsx）文件";
    const std::string older =
        "工作簿“t.xls”是旧版 Excel（5.0/95 或更早）的工作簿，请用 Excel 另存为 Excel 97-2003 工作簿";
    const std::string encrypted = "工作簿“t.xls”已加密（设有打开密码），无法读取";

    xlsb::Workbook biff5 = listOf(2);
    biff5.biffVersion = 0x0500;
    xlsb::Workbook filePass = listOf(2);
    filePass.encrypted = true;
    xlsb::Workbook noSheet1 = listOf(2);
    // "Sheet10" begins with the wanted name, so a lookup that compared only the prefix would
    // wrongly accept it.
    noSheet1.sheets[0].name = "Sheet10";
    xlsb::Workbook empty = listOf(0);
    empty.sheets[0].rows.clear();
    xlsb::Workbook blankHeader = listOf(0);
    // Unlike the case above, row 0 exists here, but a blank cell and an empty text must still
    // count as no header.
    blankHeader.sheets[0].rows = {{0, {xlsb::blank(0, 0), xlsb::label(0, 1, "")}}};
    xlsb::Workbook noFlag = listOf(1);
    noFlag.sst[1].text = "标记";
    xlsb::Workbook noSerial = listOf(1);
    noSerial.sst[0].text = "序号";
    xlsb::Workbook badSst = listOf(1);
    // Index 99 lies far beyond the few shared strings of this list.
    badSst.sheets[0].rows.push_back({2, {xlsb::labelSst(2, 0, 99)}});
    xlsb::Workbook badSheetPosition = listOf(1);

    std::string random(3000, '\0');
    // The fixed seed gives the same 3000 bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (char& c : random) c = static_cast<char>(rng());
    std::string misplaced = xlsb::workbookStream(badSheetPosition);
    // A record starts with a two-byte id and a two-byte length, so + 4 reaches the lowest byte of
    // the position. Flipping bit 2 moves it by four bytes, away from the sheet's first record.
    misplaced[misplaced.find(std::string("\x85\x00", 2)) + 4] ^= 0x04;  // BOUNDSHEET's position
    std::string cutShort = xlsb::workbookStream(listOf(1));
    cutShort.resize(cutShort.size() - 6);  // sheet1 ends inside its last record

    // The two cases built from bare records have no compound file around them and must be
    // recognized by their first record alone. The "Book" case holds the same kind of data as a
    // good file, so only the stream name marks it as older.
    const std::pair<std::string, std::string> cases[] = {
        {"", "工作簿“t.xls”是空文件，不是 Excel 工作簿"},
        {random, wrongFormat},
        {"序列号,标志\r\n1001,0\r\n", wrongFormat},
        {std::string("PK\x03\x04", 4) + std::string(200, 'z'),
         "工作簿“t.xls”不是有效的 Excel 工作簿（.xlsx）文件：找不到 zip 压缩包的目录"},
        {xlsb::record(0x0409, std::string(6, '\0')) + xlsb::record(0x000A, ""), older},
        {xlsb::record(0x0009, std::string(4, '\0')) + xlsb::record(0x000A, ""), older},
        {withStream(u"Book", xlsb::workbookStream(listOf(2))), older},
        {xlsb::xls(biff5), older},
        {xlsb::xls(filePass), encrypted},
        {withStream(u"EncryptedPackage", std::string(5000, 'e')), encrypted},
        {withStream(u"WordDocument", std::string(5000, 'w')),
         "工作簿“t.xls”不含 Excel 工作簿数据，可能是其他 Office 文档"},
        {xlsb::xls(noSheet1), "工作簿“t.xls”中没有名为 sheet1 的工作表"},
        {xlsb::xls(empty), "工作簿“t.xls”的工作表 sheet1 是空的，没有标题行"},
        {xlsb::xls(blankHeader), "工作簿“t.xls”的工作表 sheet1 是空的，没有标题行"},
        {xlsb::xls(noFlag), "工作簿“t.xls”的工作表 sheet1 的标题行中没有“标志”列"},
        {xlsb::xls(noSerial), "工作簿“t.xls”的工作表 sheet1 的标题行中没有“序列号”列"},
        {xlsb::xls(badSst), "工作簿“t.xls”已损坏：单元格引用了不存在的共享字符串"},
        {withStream(u"Workbook", misplaced), "工作簿“t.xls”已损坏：工作表的位置无效"},
        {withStream(u"Workbook", cutShort), "工作簿“t.xls”已损坏：记录超出工作簿数据流的末尾"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf(bytes), text);
    }
}

TEST(BadInput, BrokenSectorChainsAreReportedNotFollowed) {
    const std::string workbook = xlsb::workbookStream(listOf(300));
    // More than 8192 bytes means over sixteen 512-byte sectors, so the entries 1 to 3 patched
    // below belong to the workbook's chain. It also keeps the stream above the 4096-byte limit for
    // the mini stream.
    ASSERT_GT(workbook.size(), 8192u);
    const xlsb::Container good = xlsb::compoundFile({{u"Workbook", workbook}});
    ASSERT_EQ(good.start[0], 0u);
    // Returns a fresh copy with one table entry replaced, so damage does not add up between cases.
    // Entries are four bytes wide: sector 3 is at fatOffset + 12.
    const auto fatEntry = [&](std::uint32_t sector, std::uint32_t value) {
        std::string bytes = good.bytes;
        set32(bytes, good.fatOffset + 4 * sector, value);
        return bytes;
    };
    const std::string loop = "工作簿“t.xls”已损坏：扇区链重叠或成环";
    std::string intoDirectory = good.bytes;
    // Bytes 48 and 49 of the header hold the low half of the directory's first sector number. The
    // masks keep a signed char from spreading its sign bit.
    const std::uint32_t directory = static_cast<std::uint32_t>((good.bytes[48] & 0xFF) | (good.bytes[49] & 0xFF) << 8);
    set32(intoDirectory, good.fatOffset + 4, directory);
    // 0xFFFFFFFE marks the end of a chain. Placed in entry 2, it leaves three sectors, 1536 bytes,
    // for a stream of more than 8192.
    const std::pair<std::string, std::string> cases[] = {
        {fatEntry(1, 0), loop},  // back to its own first sector
        {fatEntry(3, 3), loop},  // onto itself
        {intoDirectory, loop},   // into the directory's sector
        {fatEntry(2, 0x00FFFFF0), "工作簿“t.xls”已损坏：扇区编号超出文件范围"},
        {fatEntry(2, 0xFFFFFFFE), "工作簿“t.xls”已损坏：扇区链比数据短，文件可能被截断"},
        {good.bytes.substr(0, good.bytes.size() / 2), "工作簿“t.xls”已损坏：文件被截断"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf(bytes), text);
    }
}

// Every cut of a good file and random damage give a clear error or a reading, never a crash.
TEST(BadInput, TruncatedAndDamagedFilesNeverCrash) {
    const std::string good = xlsb::xls(listOf(120));
    // The lengths run 0, 7, 14 and so on, always short of the full file, so each one must produce
    // an error.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        const std::string e = errorOf(good.substr(0, cut));
        EXPECT_EQ(e.rfind("工作簿“t.xls”", 0), 0u) << cut;
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        // Overwrites one to eight bytes: one in round 0, eight in round 7, one again in round 8. A
        // write may hit unused space or repeat the old value, which is why "(no error)" is also
        // accepted.
        for (int k = 0; k < 1 + round % 8; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        const std::string e = errorOf(bytes);
        EXPECT_TRUE(e == "(no error)" || e.rfind("工作簿“t.xls”", 0) == 0) << e;
    }
}

}  // namespace

namespace {

// The directory entry of the first stream under the root (entry 1) of a file the builder made.
std::size_t firstStreamEntry(const std::string& bytes, std::size_t sectorSize) {
    const std::size_t directory =
        static_cast<std::size_t>((bytes[48] & 0xFF) | (bytes[49] & 0xFF) << 8 | (bytes[50] & 0xFF) << 16);
    // The header fills one sector-sized block before sector 0, hence the + 1, and the 128 bytes
    // skip the root entry. With directory sector 10 and 512-byte sectors the result is 11 * 512 +
    // 128 = 5760.
    return (directory + 1) * sectorSize + 128;
}

}  // namespace

// A stream size from the file is weighed against the file in 64-bit arithmetic, on every build:
// one larger than the file is damage, whatever it would wrap to in a narrower size.
TEST(BadInput, StreamSizesLargerThanTheFileAreDamage) {
    const std::string workbook = xlsb::workbookStream(listOf(300));
    for (std::size_t sectorSize : {512u, 4096u}) {
        const std::string good = xlsb::compoundFile({{u"Workbook", workbook}}, sectorSize).bytes;
        const std::size_t entry = firstStreamEntry(good, sectorSize);
        // Confirms that the offset really points at the UTF-16 name "Workbook" before anything is
        // patched relative to it.
        ASSERT_EQ(std::string(good.data() + entry, 2), std::string("W\0", 2));
        // 512-byte-sector files keep only the low half of a size (old writers left garbage above).
        std::vector<std::uint64_t> sizes{good.size() + 1, 0xFFFFFFFFu};
        if (sectorSize == 4096) {
            // Cut to 32 bits, the first value becomes the true size again. The second wraps to 0
            // when rounded up to whole 4096-byte sectors, and the third is negative if read as
            // signed.
            sizes.insert(sizes.end(), {0x100000000u + workbook.size(), 0xFFFFFFFFFFFFF001u, 0x8000000000000000u});
        }
        for (std::uint64_t size : sizes) {
            SCOPED_TRACE(std::to_string(sectorSize) + "-byte sectors, size " + std::to_string(size));
            std::string bytes = good;
            // The size is an eight-byte field at offset 120 of the entry, with its low half first
            // and its high half at 124.
            set32(bytes, entry + 120, static_cast<std::uint32_t>(size));
            if (sectorSize == 4096) set32(bytes, entry + 124, static_cast<std::uint32_t>(size >> 32));
            EXPECT_EQ(errorOf(bytes), "工作簿“t.xls”已损坏：数据流的长度超出文件");
        }
    }
}
