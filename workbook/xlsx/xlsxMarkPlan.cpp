#include "workbook/xlsx/xlsxMarkPlan.h"

#include <cmath>

#include "serials/serialText.h"
#include "workbook/xlsx/flagCell.h"
#include "workbook/xlsx/partRewrite.h"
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
    ListRow row;
    std::string style;
};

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

}  // namespace

MarkPlan::MarkPlan(std::string_view fileBytes, std::string_view serial) : book_(fileBytes) {
    std::vector<ToMark> toMark;
    FlagColumn column;
    std::size_t numberFlags = 0, textFlags = 0, place = 0;
    std::optional<std::string> nearestStyle;
    ListWalk walk(book_);
    column.col = walk.flagCol();
    const bool anyRow = serials::isSerialText(serial);  // otherwise no row holds it
    for (ListRow r; walk.next(r); ++place) {
        const ValueKind kind = r.flag ? r.flag->value.kind : ValueKind::Empty;
        numberFlags += kind == ValueKind::Number;
        textFlags += kind == ValueKind::Text && r.state != FlagState::Empty;
        if (anyRow && r.serialText == serial) {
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
    if (toMark.empty()) return;
    column.texts = textFlags > numberFlags;
    column.sharedOne = book_.strings().one();
    std::vector<PartEdit> edits;
    for (const ToMark& m : toMark) {
        const std::string cell = markedFlagCell(m.row, column, m.style);
        if (m.row.flag) {
            edits.push_back({m.row.flag->begin, m.row.flag->end, cell});
        } else {
            edits.push_back({m.row.flagPlace, m.row.flagPlace, cell});
        }
    }
    EntryStream part(book_.zip(), book_.sheet(), PartKind::Sheet);
    file_ = withEntryReplaced(book_.zip(), book_.sheet(), deflateEdited(part, edits));
}

serials::SerialStatus MarkPlan::status() const {
    if (marked_.empty()) return serials::SerialStatus::Absent;
    return burned_ ? serials::SerialStatus::Burned : serials::SerialStatus::Free;
}

// Reads the new file beside the old one, row by row.
void MarkPlan::verify(std::string_view newFile) const {
    try {
        const XlsxBook after(newFile);
        checkPackage(book_, after);
        ListWalk was(book_), now(after);
        auto nextMarked = marked_.begin();
        ListRow a, b;
        for (std::size_t place = 0; was.next(b); ++place) {
            if (!now.next(a)) mismatch("row count changed");
            const bool isMarked = nextMarked != marked_.end() && *nextMarked == place;
            nextMarked += isMarked;
            if (a.number != b.number || !sameValue(a.serial, b.serial))
                mismatch("serial of row " + std::to_string(b.number) + " changed");
            const serials::CellValue none;
            const auto& flagWas = b.flag ? b.flag->value : none;
            const auto& flagNow = a.flag ? a.flag->value : none;
            if (isMarked ? a.state != FlagState::Burned : !sameValue(flagWas, flagNow)) {
                mismatch("flag of row " + std::to_string(b.number) + " changed: " + serials::plainText(flagWas) +
                         " -> " + serials::plainText(flagNow));
            }
        }
        if (now.next(a)) mismatch("row count changed");
        if (was.notSerials() != now.notSerials()) mismatch("rows holding no serial changed");
    } catch (const BadXlsx& e) {
        throw MarkMismatch(std::string("marked workbook unreadable: ") + e.what());
    }
}

}  // namespace xlsx
