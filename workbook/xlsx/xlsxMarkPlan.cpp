#include "workbook/xlsx/xlsxMarkPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "serials/serialText.h"
#include "workbook/cellFlag.h"
#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/flagCell.h"
#include "workbook/xlsx/parallelDeflate.h"
#include "workbook/xlsx/partEdits.h"
#include "workbook/xlsx/sheetScanner.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"
#include "workbook/xlsx/zipBytes.h"
#include "workbook/xlsx/zipRewrite.h"

namespace xlsx {
namespace {

using serials::FlagState;
using serials::ValueKind;

// A row to mark, with the style a flag cell it lacks would take: the nearest flag's above it,
// else its serial's.
struct ToMark {
    SheetRow row;
    std::string style;
};

PartEdit editOf(const ToMark& m, const FlagColumn& column) {
    const std::string cell = markedFlagCell(m.row, column, m.style);
    if (m.row.flag) return {m.row.flag->begin, m.row.flag->end, cell};
    return {m.row.flagPlace, m.row.flagPlace, cell};
}

std::string styleOf(std::string_view attributes) { return std::string(rawAttribute(attributes, "s").value_or("")); }

[[noreturn]] void mismatch(const std::string& what) { throw MarkMismatch(what); }

bool sameValue(const serials::CellValue& a, const serials::CellValue& b) {
    const bool sameNumber = a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    return a.kind == b.kind && sameNumber && a.text == b.text;
}

// A central directory record with its local header offset blanked: all that may differ.
std::string withoutOffset(std::string_view bytes, const ZipEntry& e) {
    std::string record(bytes.substr(static_cast<std::size_t>(e.central), e.centralLength));
    putLe(record, e.centralOffset.at, 0, e.centralOffset.width);
    return record;
}

std::string_view localHeader(std::string_view bytes, const ZipEntry& e) {
    return bytes.substr(static_cast<std::size_t>(e.local), e.localLength);
}

void checkPackage(const XlsxBook& before, const XlsxBook& after) {
    const auto& was = before.zip().entries();
    const auto& now = after.zip().entries();
    if (was.size() != now.size()) mismatch("entry count changed");
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i].name != now[i].name) mismatch("entry " + was[i].name + " renamed");
        if (&was[i] == &before.sheet()) continue;
        const std::string_view a = before.zip().bytes(), b = after.zip().bytes();
        if (withoutOffset(a, was[i]) != withoutOffset(b, now[i]) || localHeader(a, was[i]) != localHeader(b, now[i]) ||
            before.zip().data(was[i]) != after.zip().data(now[i])) {
            mismatch("entry " + was[i].name + " changed");
        }
    }
    if (&after.sheet() - now.data() != &before.sheet() - was.data()) mismatch("sheet1 is another part");
}

// The rows of a list as the marked file must read, folded into 64 bits: each row's number, its
// serial's value and its flag's value, or for a marked row only that it is burned. Built while the
// plan reads the old file, it lets the check read the new file alone.
class RowDigest {
public:
    void add(const SheetRow& row, bool marked) {
        word(row.number);
        value(row.serial);
        word(marked);
        if (!marked) value(row.flag ? row.flag->value : serials::CellValue{});
    }
    std::uint64_t value() const { return hash_; }

private:
    void word(std::uint64_t w) {
        hash_ = (hash_ ^ w) * 0x9E3779B97F4A7C15ULL;
        hash_ ^= hash_ >> 29;
    }
    // Values that compare alike fold alike: 0 and -0, every NaN.
    void value(const serials::CellValue& v) {
        word(static_cast<std::uint64_t>(v.kind));
        double n = v.number == 0 ? 0.0 : v.number;
        if (std::isnan(n)) n = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &n, sizeof bits);
        word(bits);
        word(v.text.size());
        for (std::size_t i = 0; i < v.text.size(); i += 8) {
            std::uint64_t piece = 0;
            std::memcpy(&piece, v.text.data() + i, std::min<std::size_t>(8, v.text.size() - i));
            word(piece);
        }
    }

    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// A flag cell's XML (as the mark writes it, or as the part held it) read alone, in a row of its
// own after an empty cell just left of column `col`, so that a cell without a reference reads in
// that column as it did among its row's cells. The row states no number, so that the cell's own
// is taken as the scan took it in the part. It must read as exactly one cell. Throws MarkMismatch.
ScannedCell cellAlone(std::string_view xml, std::uint32_t row, std::uint32_t col, const SharedStrings& strings) {
    const std::string before = col == 0 ? std::string() : "<c r=\"" + columnName(col - 1) + "1\"/>";
    const std::string sheet =
        "<worksheet><sheetData><row>" + before + std::string(xml) + "</row></sheetData></worksheet>";
    ChunkedBytes bytes(sheet);
    SheetScanner scanner(bytes, strings);
    ScannedRow read;
    const std::size_t cells = before.empty() ? 1 : 2;
    const std::string which = "flag cell of row " + std::to_string(row);
    try {
        if (!scanner.next(read) || read.cells.size() != cells) mismatch(which + " is not one cell");
        ScannedCell cell = std::move(read.cells.back());
        if (scanner.next(read)) mismatch(which + " is not one cell");
        return cell;
    } catch (const BadXlsx& e) {
        mismatch(which + " unreadable: " + e.what());
    }
}

// Whether `bytes` are the planned file's, byte for byte.
bool holdsExactly(const serials::Pieces& planned, std::string_view bytes) {
    if (planned.size() != bytes.size()) return false;
    std::size_t at = 0;
    bool same = true;
    planned.visit(0, planned.size(), [&](std::string_view piece) {
        same = same && bytes.compare(at, piece.size(), piece) == 0;
        at += piece.size();
    });
    return same;
}

}  // namespace

// One read of the sheet finds the rows and works out each edit; only when there is one is the
// part rewritten, after the read: a flag whose kind waits on the whole column (an empty one, a
// truth value, an error) is written as the column is once it is read.
MarkPlan::MarkPlan(std::string_view fileBytes, std::string_view serial) : book_(fileBytes) {
    std::vector<ToMark> toMark;
    FlagColumn column;
    column.sharedOne = book_.strings().one();
    std::size_t numberFlags = 0, textFlags = 0, place = 0;
    std::optional<std::string> nearestStyle;
    RowDigest digest;
    ListWalk walk(book_);
    column.col = flagCol_ = walk.flagCol();
    const bool anyRow = serials::isSerialText(serial);  // otherwise no row holds it
    for (SheetRow r; walk.next(r); ++place) {
        const bool isSerial = anyRow && r.serialText == serial;
        digest.add(r, isSerial);
        const ValueKind kind = r.flag ? r.flag->value.kind : ValueKind::Empty;
        numberFlags += kind == ValueKind::Number;
        textFlags += kind == ValueKind::Text && r.state != FlagState::Empty;
        if (isSerial) {
            if (marked_.empty()) firstFlag_ = r.flag ? serials::plainText(r.flag->value) : std::string();
            burned_ = burned_ || r.state == FlagState::Burned;
            marked_.push_back(place);
            if (r.state != FlagState::Burned) {
                if (r.flag && r.flag->formula) throw BadXlsx(texts::formulaFlag);
                toMark.push_back({r, nearestStyle ? *nearestStyle : styleOf(r.serialAttributes)});
            }
        }
        if (r.flag) nearestStyle = styleOf(r.flag->attributes);
    }
    expected_ = digest.value() ^ walk.notSerials();
    listRows_ = place;
    if (toMark.empty()) return;
    column.texts = textFlags > numberFlags;
    std::vector<PartEdit> edits;
    for (const ToMark& m : toMark) edits.push_back(editOf(m, column));
    EntryStream part(book_.zip(), book_.sheet(), PartKind::Sheet);
    EditedPart edited(part, edits);
    DeflatedPart deflated = deflatePart(edited);  // each block checked against what it was fed
    for (std::size_t i = 0; i < toMark.size(); ++i) checkEdit(toMark[i].row, edits[i].text, edited.replaced()[i]);
    file_ = withEntryReplaced(book_.zip(), book_.sheet(), std::move(deflated));
}

// The edit of a marked row, judged alone: its text reads as a burned flag of the flag column; the
// bytes it replaced read as the flag the plan read there (or were none, where the row had no flag
// cell). Throws MarkMismatch.
void MarkPlan::checkEdit(const SheetRow& row, std::string_view text, std::string_view replaced) {
    const ScannedCell now = cellAlone(text, row.number, flagCol_, book_.strings());
    if (now.col != flagCol_ || now.formula || serials::flagState(now.value) != FlagState::Burned)
        mismatch("flag of row " + std::to_string(row.number) + " not burned");
    if (!row.flag) {
        // Where a cell goes among the row's cells is the scan's to tell: the row is read back.
        if (!replaced.empty()) mismatch("a cell inserted in row " + std::to_string(row.number) + " replaced bytes");
        readBack_ = true;
        return;
    }
    const ScannedCell was = cellAlone(replaced, row.number, flagCol_, book_.strings());
    if (was.col != flagCol_ || was.formula != row.flag->formula || !sameValue(was.value, row.flag->value))
        mismatch("the edit of row " + std::to_string(row.number) + " replaced other bytes than its flag cell");
}

serials::SerialStatus MarkPlan::status() const {
    return serials::serialStatus(marked_.size(), burned_);
}

// The file read back must be the planned one, byte for byte, every entry but the sheet part as it
// was. What the planned sheet part reads as follows from the plan's own checks: its deflated blocks
// inflate to the bytes fed to the deflater, which are the old part's with the edits made, and each
// edit replaced the flag cell of a marked row by a burned one. Where an edit inserted a cell, the
// new file's rows are read back whole and must fold to what the plan folded from the old ones.
void MarkPlan::verify(std::string_view newFile) const {
    if (!file_ || !holdsExactly(*file_, newFile)) mismatch("the file read back is not the file planned");
    try {
        const XlsxBook after(newFile);
        checkPackage(book_, after);
        if (readBack_) readBack(after);
    } catch (const BadXlsx& e) {
        throw MarkMismatch(std::string("marked workbook unreadable: ") + e.what());
    }
}

// Reads the new file's rows alone: they must fold to what the plan folded from the old one.
void MarkPlan::readBack(const XlsxBook& after) const {
    RowDigest digest;
    ListWalk now(after);
    auto nextMarked = marked_.begin();
    std::size_t place = 0;
    for (SheetRow r; now.next(r); ++place) {
        const bool isMarked = nextMarked != marked_.end() && *nextMarked == place;
        nextMarked += isMarked;
        if (isMarked && r.state != FlagState::Burned) mismatch("flag of row " + std::to_string(r.number) + " not burned");
        digest.add(r, isMarked);
    }
    if (place != listRows_ || (digest.value() ^ now.notSerials()) != expected_) explainMismatch(after);
}

// Names the first difference, reading the old file beside the new one, row by row.
void MarkPlan::explainMismatch(const XlsxBook& after) const {
    ListWalk was(book_), now(after);
    auto nextMarked = marked_.begin();
    SheetRow a, b;
    for (std::size_t place = 0; was.next(b); ++place) {
        if (!now.next(a)) mismatch("row count changed");
        const bool isMarked = nextMarked != marked_.end() && *nextMarked == place;
        nextMarked += isMarked;
        if (a.number != b.number || !sameValue(a.serial, b.serial))
            mismatch("serial of row " + std::to_string(b.number) + " changed");
        const serials::CellValue none;
        const auto& flagWas = b.flag ? b.flag->value : none;
        const auto& flagNow = a.flag ? a.flag->value : none;
        if (!isMarked && !sameValue(flagWas, flagNow)) {
            mismatch("flag of row " + std::to_string(b.number) + " changed: " + serials::plainText(flagWas) + " -> " +
                     serials::plainText(flagNow));
        }
    }
    if (now.next(a)) mismatch("row count changed");
    if (was.notSerials() != now.notSerials()) mismatch("rows holding no serial changed");
    mismatch("the rows read back differ");
}

}  // namespace xlsx
