// The sheet is read as it inflates: a list whose sheet part inflates to far more than the memory
// the read may take is read, answered and marked all the same. The package is made a chunk at a
// time, so that only the reader could hold the sheet whole; the read runs in a child process,
// whose peak memory is its own.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "tests/xlsx/tinyZip.h"
#include "workbook/serialBook.h"
#include "workbook/xlsx/xlsxMarkPlan.h"

namespace {

constexpr int kRows = 400000;  // about 48 MB of sheet XML
constexpr long kAllowedKiB = 24 * 1024;

// A package whose sheet1 lists kRows serials, all burned but the last.
std::string bigBook() {
    std::vector<tinyzip::Entry> parts = tinyzip::xlsxParts("@", {"序列号", "标志"});
    std::string& sheet = parts[4].data;
    const std::size_t at = sheet.find('@');
    const std::string head =
        sheet.substr(0, at) + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
    const std::string tail = sheet.substr(at + 1);
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t size = 0;
    char buffer[1 << 16];
    const auto feed = [&](const std::string& text, int flush) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        size += text.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    std::string rows;
    for (int r = 2; r <= kRows + 1; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n + "\" s=\"3\"><v>" + std::to_string(100000000 + r) +
                "</v></c><c r=\"B" + n + "\" s=\"4\"><v>" + (r == kRows + 1 ? "0" : "1") + "</v></c></row>";
        if (rows.size() > (1 << 16)) feed(std::exchange(rows, {}), Z_NO_FLUSH);
    }
    feed(rows + tail, Z_FINISH);
    deflateEnd(&z);
    // The sheet entry stored as made: the zip writer is handed the deflated bytes as they are.
    parts[4].data = std::move(out);
    parts[4].deflate = false;
    std::string zip = tinyzip::zip(parts);
    // Now say what the entry really is: deflated, its CRC and size those of the XML.
    const std::size_t local = zip.find("xl/worksheets/sheet1.xml") - 30;
    const std::size_t central = zip.rfind("xl/worksheets/sheet1.xml") - 46;
    for (const auto& [at, methodAt] : {std::pair{local, 8}, std::pair{central, 10}}) {
        zip[at + methodAt] = 8;
        std::string fields;
        tinyzip::le(fields, crc, 4);
        zip.replace(at + methodAt + 6, 4, fields);
        fields.clear();
        tinyzip::le(fields, size, 4);
        zip.replace(at + methodAt + 14, 4, fields);
    }
    return zip;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(XlsxMemory, AListFarLargerThanTheMemoryItMayTakeIsReadAsItInflates) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string file = bigBook();
        const long before = peakKiB();
        const auto sheet = serials::SerialSheet::parse(file, "big.xlsx");
        const bool answers = sheet.firstFree() == std::to_string(100000000 + kRows + 1) &&
                             sheet.stats().burned == static_cast<std::size_t>(kRows - 1);
        const xlsx::MarkPlan plan(file, std::to_string(100000000 + kRows + 1));
        plan.verify(plan.file()->str());
        const long grown = peakKiB() - before;
        std::fprintf(stderr, "peak memory grew by %ld KiB over a %d-row sheet\n", grown, kRows);
        _exit(!answers ? 2 : grown > kAllowedKiB ? 3 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "wrong answers";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the read held more than " << kAllowedKiB << " KiB";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
#endif
