/*
 * Builds .xls files in memory, from single fields up to the whole container. The small put helpers
 * append little-endian fields to a string, the cell builders wrap such strings into finished
 * records, and workbookStream joins the globals and the sheet substreams into one stream that
 * compoundFile packs into sectors. Nothing is shared between calls; bytes travel upwards as
 * returned strings. Offsets that are not yet known are first written as zeros and patched by set32
 * once the target has its place, so a change to a record's layout must also be made in the patch
 * offsets and in columnsOf.
 */
#include "tests/support/xlsBuilder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace xlsb {
namespace {

// Keeps just the low 16 bits; the wide parameter lets callers pass ints and sizes without a cast.
// 0x0600 becomes the bytes 00 06.
void put16(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Overwrites four bytes that must already exist, so the string keeps its length and offsets taken
// earlier stay valid.
void set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
}
// Copies the bit pattern and writes the low half first: 1.0 is 0x3FF0000000000000 and ends in the
// bytes F0 3F.
void putDouble(std::string& b, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put32(b, static_cast<std::uint32_t>(bits));
    put32(b, static_cast<std::uint32_t>(bits >> 32));
}

// Decodes UTF-8 by its lead byte, which gives the sequence length and the top bits. The input must
// be well formed, since continuation bytes are taken without a check.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if (c < 0xE0)
            cp = c & 0x1F, n = 2;
        else if (c < 0xF0)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        // Six more bits per continuation byte: E5 BA 8F starts with 5 and gives 0x5E8F.
        for (int k = 1; k < n; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
        i += n;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, split
        // into D83D and DE00. Text lengths in the records therefore count UTF-16 units, not
        // characters.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Decides whether a text can be stored with one byte per unit, the high zero byte dropped. An
// empty text counts as narrow.
bool fitsByte(const std::u16string& s) {
    for (char16_t c : s) {
        if (c > 0xFF) return false;
    }
    return true;
}

void putChars(std::string& b, const std::u16string& s, bool wide) {
    // The cast to void gives both arms of the conditional the same type. With wide false, units
    // above 0xFF would lose their high byte, so callers ask fitsByte first.
    for (char16_t c : s) wide ? put16(b, c) : void(b += static_cast<char>(c));
}

// The six bytes that open the body of a single-cell record. columnsOf reads the column back from
// this place, so the order of the fields must not change.
std::string head(int row, int col, int xf) {
    std::string b;
    put16(b, row);
    put16(b, col);
    put16(b, xf);
    return b;
}

// Length in UTF-16 units, option byte, characters. forceWide stores even plain ASCII in two bytes
// per character, which a reader must accept too.
std::string xlString(const std::string& text, bool forceWide) {
    const std::u16string s = utf16(text);
    const bool wide = forceWide || !fitsByte(s);
    std::string b;
    put16(b, static_cast<std::uint32_t>(s.size()));
    b += static_cast<char>(wide ? 1 : 0);
    putChars(b, s, wide);
    return b;
}

// The version is a parameter because the globals take it from the workbook while sheetStream
// passes a fixed 0x0600; a test that changes biffVersion changes the globals alone.
std::string bof(int kind, std::uint16_t version) {
    std::string b;
    put16(b, version);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x06);
    return record(0x0809, b);
}

std::string eof() { return record(0x000A, ""); }

// The shared-string table, split into records of at most `limit` bytes: a string's characters
// continue in the next CONTINUE after a fresh option byte; other parts split anywhere.
std::string sstRecords(const std::vector<SstString>& strings, std::size_t limit) {
    // parts[0] becomes the SST record and the later parts its CONTINUE records. The table opens
    // with a total and a unique count; both are given the number of entries, whatever the cells
    // refer to.
    std::vector<std::string> parts(1);
    put32(parts[0], static_cast<std::uint32_t>(strings.size()));
    put32(parts[0], static_cast<std::uint32_t>(strings.size()));
    // The subtraction is unsigned, so a part must not outgrow the limit. The limit has to hold the
    // eight count bytes and also a full string header with one character.
    const auto room = [&] { return limit - parts.back().size(); };
    // For data that may break at any byte; unlike characters, it gets no option byte after a
    // break.
    const auto raw = [&](const std::string& bytes) {
        for (char c : bytes) {
            if (room() == 0) parts.emplace_back();
            parts.back() += c;
        }
    };
    for (const SstString& s : strings) {
        const std::u16string text = utf16(s.text);
        const bool wide = !fitsByte(text);
        std::string header;
        put16(header, static_cast<std::uint32_t>(text.size()));
        header += static_cast<char>((wide ? 1 : 0) | (s.runs ? 0x08 : 0) | (s.phoneticBytes ? 0x04 : 0));
        if (s.runs) put16(header, s.runs);
        if (s.phoneticBytes) put32(header, s.phoneticBytes);
        // The header stays in one piece together with room for a first character. A wide string
        // without extras has a 3-byte header and so needs 5 free bytes; with 4 left it starts in a
        // new record, where its own header already supplies the option byte.
        if (room() < header.size() + (wide ? 2 : 1)) parts.emplace_back();
        parts.back() += header;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A two-byte character is not cut in half: with one byte left, that byte stays unused
            // and the character moves on behind the new option byte.
            if (room() < (wide ? 2u : 1u)) {
                parts.emplace_back();
                parts.back() += static_cast<char>(wide ? 1 : 0);
            }
            putChars(parts.back(), text.substr(i, 1), wide);
        }
        // Filler of the announced size, four bytes per formatting run, so that a reader which
        // skips it wrongly loses its place in the next string.
        raw(std::string(4 * s.runs, '\x01'));
        raw(std::string(s.phoneticBytes, '\x02'));
    }
    std::string out = record(0x00FC, parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) out += record(0x003C, parts[i]);
    return out;
}

// The columns a cell record (the first record of `cell`) covers: first and one past the last.
std::pair<int, int> columnsOf(const std::string& cell) {
    // The masks undo sign extension where char is signed. Offsets include the 4-byte record
    // header, which puts the first column at 6.
    const auto u16 = [&](std::size_t at) { return (cell[at] & 0xFF) | (cell[at + 1] & 0xFF) << 8; };
    const int type = u16(0), length = u16(2), first = u16(6);
    const bool multiple = type == 0x00BD || type == 0x00BE;
    // MULRK and MULBLANK end with their last column. Three RK values from column 2 make a 24-byte
    // body, so the column 4 is read at offset 26 and the result is {2, 5}.
    return {first, (multiple ? u16(4 + length - 2) : first) + 1};
}

// A worksheet substream laid out as Excel does: INDEX, DIMENSIONS, then per block of 32 rows
// the ROW records, the cells and a DBCELL.
std::string sheetStream(const Sheet& sheet, std::size_t position, bool indexed) {
    std::string out = bof(0x0010, 0x0600);
    // The rows must come in ascending order: the range is taken from the first and last one, and
    // the blocks below are formed by comparing neighbours.
    const int firstRow = sheet.rows.empty() ? 0 : sheet.rows.front().row;
    const int endRow = sheet.rows.empty() ? 0 : sheet.rows.back().row + 1;
    std::vector<std::vector<const Row*>> blocks;
    for (const Row& r : sheet.rows) {
        // Rows 31 and 32 fall into different blocks. A stretch of 32 rows with no row in it gets
        // no block, hence no INDEX slot either.
        if (blocks.empty() || r.row / 32 != blocks.back().front()->row / 32) blocks.emplace_back();
        blocks.back().push_back(&r);
    }
    std::size_t indexAt = 0;
    if (indexed) {
        // INDEX stands before the things it points to, so it is written at its final size, one
        // zero slot per block, and filled in at the end.
        indexAt = out.size();
        std::string body;
        put32(body, 0);
        put32(body, firstRow);
        put32(body, endRow);
        put32(body, 0);
        for (std::size_t k = 0; k < blocks.size(); ++k) put32(body, 0);
        out += record(0x020B, body);
    }
    const std::size_t defColWidth = out.size();
    out += record(0x0055, std::string("\x08\x00", 2));
    std::vector<std::pair<int, int>> rowColumns;
    int firstCol = 0, endCol = 0;
    for (const Row& r : sheet.rows) {
        std::pair<int, int> span{0, 0};
        for (const std::string& c : r.cells) {
            const auto [a, b] = columnsOf(c);
            // An end column of 0 means no cells so far; a real span ends at 1 or more because the
            // end is one past the last column.
            span = span.second == 0 ? std::pair{a, b} : std::pair{std::min(span.first, a), std::max(span.second, b)};
        }
        rowColumns.push_back(span);
        // A row without cells must not pull the sheet's first column to 0.
        if (span.second == 0) continue;
        firstCol = endCol == 0 ? span.first : std::min(firstCol, span.first);
        endCol = std::max(endCol, span.second);
    }
    std::string dims;
    put32(dims, firstRow);
    put32(dims, endRow);
    put16(dims, firstCol);
    put16(dims, endCol);
    put16(dims, 0);
    out += record(0x0200, dims);
    std::vector<std::size_t> dbcells;
    for (const auto& block : blocks) {
        const std::size_t firstRowRecord = out.size();
        for (const Row* r : block) {
            // rowColumns runs parallel to sheet.rows, so the distance from the first row is the
            // index.
            const auto& span = rowColumns[static_cast<std::size_t>(r - sheet.rows.data())];
            std::string body;
            put16(body, r->row);
            put16(body, span.first);
            put16(body, span.second);
            put16(body, 0xFF);
            put32(body, 0);
            put32(body, 0x100);
            out += record(0x0208, body);
        }
        std::vector<std::size_t> firstCells;
        for (const Row* r : block) {
            firstCells.push_back(out.size());
            for (const std::string& c : r->cells) out += c;
        }
        if (!indexed) continue;
        std::string body;
        // Distance back from the start of this DBCELL to the block's first ROW record.
        put32(body, static_cast<std::uint32_t>(out.size() - firstRowRecord));
        // The first offset counts from the end of the first ROW record, 4 header and 16 body
        // bytes; later ones count from the previous row's first cell. With two rows the first
        // offset is 20 and the second is the size of the first row's cells.
        std::size_t previous = firstRowRecord + 20;
        for (std::size_t at : firstCells) {
            put16(body, static_cast<std::uint32_t>(at - previous));
            previous = at;
        }
        dbcells.push_back(out.size());
        out += record(0x00D7, body);
    }
    out += eof();
    if (indexed) {
        // INDEX wants offsets in the whole workbook stream, so the substream's own position is
        // added. The 4 skips the record header and the 12 the first three fields; the block slots
        // follow at 16.
        set32(out, indexAt + 4 + 12, static_cast<std::uint32_t>(position + defColWidth));
        for (std::size_t k = 0; k < dbcells.size(); ++k) {
            set32(out, indexAt + 4 + 16 + 4 * k, static_cast<std::uint32_t>(position + dbcells[k]));
        }
    }
    return out;
}

}  // namespace

// The length covers the body without the four header bytes. Long bodies are not split here;
// sstRecords and formulaText cut theirs beforehand.
std::string record(std::uint16_t type, const std::string& body) {
    std::string b;
    put16(b, type);
    put16(b, static_cast<std::uint32_t>(body.size()));
    return b + body;
}

std::string number(int row, int col, double value, int xf) {
    std::string b = head(row, col, xf);
    putDouble(b, value);
    return record(0x0203, b);
}

// The value goes in as given, so the caller supplies it already in RK encoding.
std::string rk(int row, int col, std::uint32_t rkValue, int xf) {
    std::string b = head(row, col, xf);
    put32(b, rkValue);
    return record(0x027E, b);
}

std::string mulRk(int row, int firstCol, const std::vector<std::uint32_t>& rkValues, int xf) {
    std::string b;
    put16(b, row);
    put16(b, firstCol);
    for (std::uint32_t v : rkValues) {
        put16(b, xf);
        put32(b, v);
    }
    // Derived from the count, so the list needs at least one value; otherwise the last column
    // would lie before the first.
    put16(b, firstCol + static_cast<int>(rkValues.size()) - 1);
    return record(0x00BD, b);
}

// The index is zero-based into Workbook::sst and is not checked against it, which lets a test
// point past the table.
std::string labelSst(int row, int col, std::uint32_t index, int xf) {
    std::string b = head(row, col, xf);
    put32(b, index);
    return record(0x00FD, b);
}

std::string label(int row, int col, const std::string& text, int xf, bool wide) {
    return record(0x0204, head(row, col, xf) + xlString(text, wide));
}

// The run count and one 4-byte run follow the characters, as rich text without the shared table.
std::string rstring(int row, int col, const std::string& text, int xf) {
    std::string runs;
    put16(runs, 1);
    put32(runs, 0x00050000);
    return record(0x00D6, head(row, col, xf) + xlString(text, false) + runs);
}

std::string blank(int row, int col, int xf) { return record(0x0201, head(row, col, xf)); }

std::string mulBlank(int row, int firstCol, int count, int xf) {
    std::string b;
    put16(b, row);
    put16(b, firstCol);
    for (int k = 0; k < count; ++k) put16(b, xf);
    put16(b, firstCol + count - 1);
    return record(0x00BE, b);
}

// One byte holds either the truth value or the error code; the flag after it tells which.
std::string boolErr(int row, int col, int value, bool error, int xf) {
    std::string b = head(row, col, xf);
    b += static_cast<char>(value);
    b += static_cast<char>(error ? 1 : 0);
    return record(0x0205, b);
}

namespace {
// value8 must be exactly eight bytes, as the fields behind it are found by position. The callers
// pass a double or a marked non-number.
std::string formula(int row, int col, int xf, const std::string& value8) {
    std::string b = head(row, col, xf) + value8;
    put16(b, 0x0002);  // calculate on load
    put32(b, 0);
    put16(b, 3);
    // The explicit length keeps the zero byte in the literal, which would otherwise end the
    // string, and matches the 3 written before it.
    b += std::string("\x1E\x01\x00", 3);  // the constant 1: the tests only read the cached result
    return record(0x0006, b);
}
}  // namespace

std::string formulaNumber(int row, int col, double cached, int xf) {
    std::string v;
    putDouble(v, cached);
    return formula(row, col, xf, v);
}

// The FORMULA record cannot hold text, so its result field ends in FF FF and the text follows in
// STRING. The length there is that of the whole text, even when it is split: five characters with
// chunk 2 give 2 in STRING, then CONTINUE records with 2 and 1.
std::string formulaText(int row, int col, const std::string& cached, int xf, std::size_t chunk) {
    const std::u16string s = utf16(cached);
    const bool wide = !fitsByte(s);
    std::string first;
    put16(first, static_cast<std::uint32_t>(s.size()));
    first += static_cast<char>(wide ? 1 : 0);
    const std::size_t n = chunk ? std::min(chunk, s.size()) : s.size();
    putChars(first, s.substr(0, n), wide);
    std::string out = formula(row, col, xf, std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8)) + record(0x0207, first);
    // With chunk 0 the whole text is already written and at starts at the end, so the loop does
    // not run with a step of zero.
    for (std::size_t at = n; at < s.size(); at += chunk) {
        std::string part(1, static_cast<char>(wide ? 1 : 0));
        putChars(part, s.substr(at, chunk), wide);
        out += record(0x003C, part);
    }
    return out;
}

std::string sharedFormulaCell(int row, int col, int firstRow, int firstCol, double cached, int xf) {
    std::string b = head(row, col, xf);
    putDouble(b, cached);
    put16(b, 0x0008);  // a shared formula's cell
    put32(b, 0);
    // Size of the expression: one token byte and two 16-bit coordinates.
    put16(b, 5);
    b += '\x01';  // PtgExp
    put16(b, firstRow);
    put16(b, firstCol);
    return record(0x0006, b);
}

// Rows take two bytes but columns and the use count one, so their values must stay below 256.
std::string shrFmla(int firstRow, int lastRow, int firstCol, int lastCol, int uses) {
    std::string b;
    put16(b, firstRow);
    put16(b, lastRow);
    b += static_cast<char>(firstCol);
    b += static_cast<char>(lastCol);
    b += '\0';
    b += static_cast<char>(uses);
    put16(b, 3);
    b += std::string("\x1E\x01\x00", 3);
    return record(0x04BC, b);
}

// Byte 0 tells the kind, byte 2 the value, and FF FF at the end keeps the field from being read as
// a double.
std::string formulaOther(int row, int col, int type, int value, int xf) {
    std::string v(8, '\0');
    v[0] = static_cast<char>(type);
    v[2] = static_cast<char>(value);
    v[6] = v[7] = '\xFF';
    return formula(row, col, xf, v);
}

std::string workbookStream(const Workbook& wb) {
    std::string globals = bof(0x0005, wb.biffVersion);
    // Adds just the marker record with filler; the rest of the stream stays readable, enough to
    // test that the marker is noticed.
    if (wb.encrypted) globals += record(0x002F, std::string(54, '\x01'));
    std::vector<std::size_t> boundSheets;
    for (const Sheet& s : wb.sheets) {
        // The sheet's offset is unknown until the globals are complete, so the record's place is
        // kept for the patch below.
        boundSheets.push_back(globals.size());
        std::string b;
        put32(b, 0);
        b += '\0';
        b += static_cast<char>(s.kind);
        const std::u16string name = utf16(s.name);
        const bool wide = !fitsByte(name);
        // The name's length has a single byte and counts UTF-16 units.
        b += static_cast<char>(name.size());
        b += static_cast<char>(wide ? 1 : 0);
        putChars(b, name, wide);
        globals += record(0x0085, b);
    }
    if (!wb.sst.empty()) globals += sstRecords(wb.sst, wb.sstRecordLimit);
    globals += eof();
    std::string out = globals;
    for (std::size_t k = 0; k < wb.sheets.size(); ++k) {
        // Must come before the append, while the stream's size is still the offset of this sheet's
        // BOF. The globals lie at the front of out, so the saved places hold; 4 skips the record
        // header.
        set32(out, boundSheets[k] + 4, static_cast<std::uint32_t>(out.size()));
        out += sheetStream(wb.sheets[k], out.size(), wb.indexed);
    }
    return out;
}

// Lays out the streams, mini stream, mini FAT, directory, FAT and DIFAT in that order. Until the
// FAT is written, fat has one entry per sector of data, so its size is the next free sector
// number. Sector n begins at (n + 1) * sectorSize in the file, as the header fills the first
// place.
Container compoundFile(const std::vector<Stream>& streams, std::size_t sectorSize) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    const std::size_t perSector = sectorSize / 4;
    std::vector<std::uint32_t> fat, miniFat;
    std::string mini;
    Container c;
    c.sectorSize = sectorSize;
    // Appends n linked entries and returns the first. With 3 entries present and n = 3 it adds 4,
    // 5 and the end mark and returns 3; n = 0 adds nothing and returns the end mark.
    const auto chain = [](std::vector<std::uint32_t>& table, std::size_t n) {
        const auto first = static_cast<std::uint32_t>(table.size());
        for (std::size_t k = 0; k < n; ++k) table.push_back(k + 1 < n ? first + std::uint32_t(k) + 1 : kEnd);
        return n ? first : kEnd;
    };
    std::string data;
    for (const Stream& s : streams) {
        // The same 4096 goes into the header as the cutoff. A stream of 4095 bytes takes 64 mini
        // sectors, one of 4096 takes ordinary sectors.
        if (s.data.size() >= 4096) {
            c.start.push_back(chain(fat, (s.data.size() + sectorSize - 1) / sectorSize));
            data += s.data;
            data.resize(fat.size() * sectorSize, '\0');
        } else {
            c.start.push_back(chain(miniFat, (s.data.size() + 63) / 64));
            mini += s.data;
            mini.resize(miniFat.size() * 64, '\0');
        }
    }
    // The collected mini stream is itself an ordinary chain, so it can be placed only after the
    // last small stream; the root entry points to it.
    const std::uint32_t miniStart = chain(fat, (mini.size() + sectorSize - 1) / sectorSize);
    data += mini;
    data.resize(fat.size() * sectorSize, '\0');
    const std::size_t miniFatSectors = (miniFat.size() * 4 + sectorSize - 1) / sectorSize;
    const std::uint32_t miniFatStart = chain(fat, miniFatSectors);
    for (std::uint32_t v : miniFat) put32(data, v);
    // Padding with FF marks the unused mini FAT entries as free.
    data.resize(fat.size() * sectorSize, static_cast<char>(0xFF));
    const std::size_t entries = streams.size() + 1;
    const std::uint32_t dirStart = chain(fat, (entries * 128 + sectorSize - 1) / sectorSize);
    std::string dir;
    // One 128-byte entry. The name field has 64 bytes with its terminator, so names may have up to
    // 31 units; the stored length counts the terminator, 18 for "Workbook".
    const auto entry = [&](const std::u16string& name, int type, std::uint32_t right, std::uint32_t child,
                           std::uint32_t start, std::size_t size) {
        std::string e;
        for (char16_t ch : name) put16(e, ch);
        e.resize(64, '\0');
        put16(e, static_cast<std::uint32_t>((name.size() + 1) * 2));
        e += static_cast<char>(type);
        e += '\x01';
        put32(e, kFree);
        put32(e, right);
        put32(e, child);
        e.resize(116, '\0');
        put32(e, start);
        put32(e, static_cast<std::uint32_t>(size));
        put32(e, 0);
        dir += e;
    };
    entry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, mini.empty() ? kEnd : miniStart, mini.size());
    for (std::size_t k = 0; k < streams.size(); ++k) {
        // Stream k is entry k + 1 after the root, so its right sibling is k + 2. The left link
        // stays free, which makes the tree a plain list.
        entry(streams[k].name, 2, k + 1 < streams.size() ? static_cast<std::uint32_t>(k + 2) : kFree, kFree, c.start[k],
              streams[k].data.size());
    }
    while (dir.size() % sectorSize) {  // free entries
        std::string e(128, '\0');
        for (int at = 68; at < 80; ++at) e[at] = '\xFF';
        dir += e;
    }
    data += dir;
    std::size_t fatSectors = 0, difatSectors = 0;
    // The FAT also covers its own and the DIFAT's sectors, so adding them can call for more;
    // repeat until the counts hold. At 512 bytes, 128 entries first need 1 FAT sector, then with
    // that one counted 2, and 2 is stable.
    for (;;) {
        const std::size_t f = (fat.size() + fatSectors + difatSectors + perSector - 1) / perSector;
        // The header lists 109 FAT sectors. Further ones go to DIFAT sectors, whose last slot is
        // the link to the next: f = 110 gives d = 1.
        const std::size_t d = f > 109 ? (f - 109 + perSector - 2) / (perSector - 1) : 0;
        if (f == fatSectors && d == difatSectors) break;
        fatSectors = f;
        difatSectors = d;
    }
    const auto fatStart = static_cast<std::uint32_t>(fat.size());
    const auto difatStart = static_cast<std::uint32_t>(fatStart + fatSectors);
    for (std::size_t k = 0; k < fatSectors; ++k) fat.push_back(0xFFFFFFFD);
    for (std::size_t k = 0; k < difatSectors; ++k) fat.push_back(0xFFFFFFFC);
    fat.resize(fatSectors * perSector, kFree);
    // Taken before the FAT is appended, so it is where the FAT starts; one sector is added for the
    // header.
    c.fatOffset = sectorSize + data.size();
    for (std::uint32_t v : fat) put32(data, v);
    for (std::size_t d = 0; d < difatSectors; ++d) {
        for (std::size_t i = 0; i < perSector - 1; ++i) {
            const std::size_t k = 109 + d * (perSector - 1) + i;
            put32(data, k < fatSectors ? fatStart + static_cast<std::uint32_t>(k) : kFree);
        }
        put32(data, d + 1 < difatSectors ? difatStart + static_cast<std::uint32_t>(d) + 1 : kEnd);
    }

    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    put16(header, 0x3E);
    // Any size but 512 is described as 4096, so these are the two sizes to pass.
    put16(header, sectorSize == 512 ? 3 : 4);
    put16(header, 0xFFFE);
    put16(header, sectorSize == 512 ? 9 : 12);
    put16(header, 6);
    header.append(6, '\0');
    put32(header, sectorSize == 512 ? 0 : static_cast<std::uint32_t>(dir.size() / sectorSize));
    put32(header, static_cast<std::uint32_t>(fatSectors));
    put32(header, dirStart);
    put32(header, 0);
    put32(header, 4096);
    put32(header, miniFat.empty() ? kEnd : miniFatStart);
    put32(header, static_cast<std::uint32_t>(miniFatSectors));
    put32(header, difatSectors ? difatStart : kEnd);
    put32(header, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t k = 0; k < 109; ++k)
        put32(header, k < fatSectors ? fatStart + static_cast<std::uint32_t>(k) : kFree);
    // The fields fill exactly 512 bytes; with larger sectors the header is padded to a full one.
    header.resize(sectorSize, '\0');
    c.bytes = header + data;
    return c;
}

std::string xls(const Workbook& wb, std::size_t sectorSize) {
    // At 200 bytes the summary falls below the cutoff, so the file has a mini stream even when the
    // workbook is large.
    std::string summary(200, '\x05');
    return compoundFile({{u"Workbook", workbookStream(wb)}, {u"\x05SummaryInformation", summary}}, sectorSize).bytes;
}

// The header takes row 0 and shared strings 0 and 1, so the given rows start at 1 in ascending
// order and texts that a test adds to the table begin at index 2.
Workbook serialList(const std::vector<Row>& rows) {
    Workbook wb;
    wb.sst = {{"序列号"}, {"标志"}};
    Sheet s{"Sheet1", {{0, {labelSst(0, 0, 0), labelSst(0, 1, 1)}}}};
    s.rows.insert(s.rows.end(), rows.begin(), rows.end());
    wb.sheets.push_back(s);
    return wb;
}

}  // namespace xlsb
