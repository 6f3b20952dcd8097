// Small zips and .xlsx packages made in the test: the layouts the engine must take, with no
// writer but this one (the cross-checks use independent writers).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tinyzip {

// Turns a list of named parts into the bytes of a zip archive, kept in the order given. For a
// workbook, xlsxParts() wraps rows in a sheet, xlsxPackage() sets the other parts around it, and
// zip() writes the result; a test may alter the entries before that last step. The parts keep a
// fixed order that callers rely on: sheet1 is at index 4, and docProps/app.xml comes last, stored
// undeflated.
struct Entry {
    std::string name, data;
    // False stores `data` as it is, under method 0. Bytes that are already deflated can be passed
    // this way, but the headers then give the CRC and size of those bytes, and the caller must
    // patch them.
    bool deflate = true;
};

// Writes the lowest `width` bytes, lowest first, as zip fields are laid out: 0x04034b50 in 4 bytes
// becomes 50 4B 03 04. Higher bits are dropped without notice.
inline void le(std::string& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i, v >>= 8) out += static_cast<char>(v & 0xFF);
}

inline std::string deflated(const std::string& data) {
    z_stream z{};
    // Negative window bits give a raw deflate stream, without the zlib header and checksum that a
    // zip entry does not have.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() needs the initialised stream. Its bound is large enough for the single
    // Z_FINISH call below to end the stream, so no loop is needed; the string is then cut to the
    // length written.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Plain headers, or with `zip64` a ZIP64 extra field in every header and the ZIP64 end records.
inline std::string zip(const std::vector<Entry>& entries, bool zip64 = false) {
    std::string out, central;
    for (const Entry& e : entries) {
        const std::string stored = e.deflate ? deflated(e.data) : e.data;
        // The CRC is taken over the data before deflating, as the format asks.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        // Taken before the local header is written, since the central directory must point at the
        // header and not at the data.
        const std::uint64_t offset = out.size();
        const std::uint32_t big = 0xFFFFFFFF;
        le(out, 0x04034b50, 4), le(out, zip64 ? 45 : 20, 2), le(out, 0, 2), le(out, e.deflate ? 8 : 0, 2);
        le(out, 0, 4), le(out, crc, 4);
        // All ones in a 32-bit field sends the reader to the ZIP64 extra field for the real value.
        le(out, zip64 ? big : stored.size(), 4), le(out, zip64 ? big : e.data.size(), 4);
        le(out, e.name.size(), 2), le(out, zip64 ? 20 : 0, 2);
        out += e.name;
        // The extra field is 20 bytes: id 1, length 16, then two 8-byte sizes. The full size comes
        // first here, the reverse of the header fields above.
        if (zip64) le(out, 1, 2), le(out, 16, 2), le(out, e.data.size(), 8), le(out, stored.size(), 8);
        out += stored;
        le(central, 0x02014b50, 4), le(central, 20, 2), le(central, zip64 ? 45 : 20, 2), le(central, 0, 2);
        le(central, e.deflate ? 8 : 0, 2), le(central, 0, 4), le(central, crc, 4);
        le(central, zip64 ? big : stored.size(), 4), le(central, zip64 ? big : e.data.size(), 4);
        // The central extra field also holds the header's offset: 4 bytes of id and length plus 3
        // times 8 make 28.
        le(central, e.name.size(), 2), le(central, zip64 ? 28 : 0, 2), le(central, 0, 6), le(central, 0, 4);
        le(central, zip64 ? big : offset, 4);
        central += e.name;
        if (zip64)
            le(central, 1, 2), le(central, 24, 2), le(central, e.data.size(), 8), le(central, stored.size(), 8),
                le(central, offset, 8);
    }
    const std::uint64_t start = out.size();
    out += central;
    if (zip64) {
        const std::uint64_t end64 = out.size();
        // The 44 is the length of the record after its first 12 bytes: 2 + 2 + 8 for versions and
        // disks, then four 8-byte values.
        le(out, 0x06064b50, 4), le(out, 44, 8), le(out, 45, 2), le(out, 45, 2), le(out, 0, 8);
        le(out, entries.size(), 8), le(out, entries.size(), 8), le(out, central.size(), 8), le(out, start, 8);
        // The locator holds the offset of the record above, which is how a reader coming from the
        // end of the file finds it.
        le(out, 0x07064b50, 4), le(out, 0, 4), le(out, end64, 8), le(out, 1, 4);
    }
    le(out, 0x06054b50, 4), le(out, 0, 4), le(out, entries.size(), 2), le(out, entries.size(), 2);
    // With `zip64`, only the directory offset is all ones here; the counts and the directory size
    // keep their real values.
    le(out, central.size(), 4), le(out, zip64 ? 0xFFFFFFFF : start, 4), le(out, 0, 2);
    return out;
}

inline const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A .xlsx whose sheet1 part is `sheet` and whose shared strings are `strings`.
inline std::vector<Entry> xlsxPackage(const std::string& sheet, const std::vector<std::string>& strings) {
    const std::string& main = kMain;
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string sst = "<sst xmlns=\"" + main + "\">";
    // The texts go in unescaped, so a caller must escape & and < itself. Position in the list is
    // the index that cells refer to, and duplicates are kept.
    for (const std::string& s : strings) sst += "<si><t>" + s + "</t></si>";
    sst += "</sst>";
    return {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", sst},
        {"docProps/app.xml", "<Properties/>", false},
    };
}

// The same, sheet1 holding `sheetData` (the rows' XML).
inline std::vector<Entry> xlsxParts(const std::string& sheetData, const std::vector<std::string>& strings = {}) {
    return xlsxPackage("<worksheet xmlns=\"" + kMain + "\"><sheetData>" + sheetData + "</sheetData></worksheet>",
                       strings);
}

}  // namespace tinyzip
