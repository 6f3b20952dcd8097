// The serial list's rules over sheet1's rows.
#include <algorithm>

#include "errorTexts.h"
#include "fileLayer.h"
#include "flagRules.h"
#include "serialBook.h"
#include "serialTable.h"
#include "workbookFile.h"

namespace serials {

// Only the number 1 or the exact text "1" is burned. Other values that are not empty count as
// free: 0, 1.5 and the text "01" alike.
FlagState flagState(const CellValue& flag) {
    if (isEmpty(flag)) return FlagState::Empty;
    if ((flag.kind == ValueKind::Number && flag.number == 1) || (flag.kind == ValueKind::Text && flag.text == "1")) {
        return FlagState::Burned;
    }
    return FlagState::Free;
}

namespace {

// What one walk over the rows tells.
struct Summary : RowSink {
    SheetStats stats;
    std::optional<ListRow> firstFree;
    void row(const SerialTable&, const ListRow& r) override {
        ++stats.rows;
        stats.free += r.state == FlagState::Free;
        stats.burned += r.state == FlagState::Burned;
        stats.empty += r.state == FlagState::Empty;
        if (r.state == FlagState::Free && !firstFree) firstFree = r;
    }
    // Drops what was gathered, so that a walk begun again does not count its rows twice.
    void restart() override { *this = {}; }
};

}  // namespace

// The workbook's bytes and what was found in them: where the list is, and what the walk over its
// rows while it was read told.
struct SerialSheet::Data {
    // Members are built in declaration order: the file over the bytes in content, then an empty
    // summary, then the table, whose reading fills the summary. Were summary declared after table,
    // its own construction would come too late and wipe what the walk had told.
    explicit Data(fileLayer::FileContent bytes)
        : content(std::move(bytes)), file(content.bytes()), table(readSerialTable(file.stream(), &summary)) {}
    // The rows holding `serial`, in order, until `visit` says stop.
    template <class Visit>
    void forEachRowOf(std::string_view serial, const Visit& visit) const {
        const std::vector<std::uint32_t> shared = table.globals.sharedStrings.find(serial);
        RowWalk walk(table);
        for (ListRow r; walk.next(r);) {
            if (holdsSerial(table, r, serial, shared) && !visit(r)) return;
        }
    }

    fileLayer::FileContent content;
    WorkbookFile file;
    Summary summary;
    SerialTable table;
};

// Reading stands outside the try, so a failure to read the file passes through as it is; only a
// BadWorkbook is reworded with the path.
SerialSheet SerialSheet::read(const std::string& path) {
    fileLayer::FileContent content = fileLayer::readShared(path);
    try {
        return SerialSheet(std::make_shared<const Data>(std::move(content)));
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(path, e.what()));
    }
}

// Copies the bytes, so that the sheet does not depend on the caller's buffer staying alive.
SerialSheet SerialSheet::parse(std::string_view fileBytes, const std::string& nameForErrors) {
    auto copy = std::make_shared<const std::string>(fileBytes);
    try {
        return SerialSheet(std::make_shared<const Data>(fileLayer::FileContent(copy, *copy, {})));
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(nameForErrors, e.what()));
    }
}

std::optional<std::string> SerialSheet::firstFree() const {
    if (!data_->summary.firstFree) return std::nullopt;
    return data_->table.serialOf(*data_->summary.firstFree);
}

// The visitor returns false, so the walk ends at the first row holding the serial. nullopt means
// there is no such row.
std::optional<std::string> SerialSheet::flagOf(std::string_view serial) const {
    std::optional<std::string> flag;
    data_->forEachRowOf(serial, [&](const ListRow& r) {
        flag = plainText(data_->table.flagOf(r));
        return false;
    });
    return flag;
}

std::size_t SerialSheet::count(std::string_view serial) const {
    std::size_t n = 0;
    // The raised count is never 0 and so reads as true, which keeps the walk going to the last
    // row.
    data_->forEachRowOf(serial, [&](const ListRow&) { return ++n; });
    return n;
}

SerialStatus SerialSheet::statusOf(std::string_view serial) const {
    const auto flag = flagOf(serial);
    return !flag ? SerialStatus::Absent : *flag == "1" ? SerialStatus::Burned : SerialStatus::Free;
}

SheetStats SerialSheet::stats() const { return data_->summary.stats; }

// Walks the table anew, as the summary keeps only the counts and the first free row.
std::vector<SerialRow> SerialSheet::rows() const {
    std::vector<SerialRow> out;
    RowWalk walk(data_->table);
    for (ListRow r; walk.next(r);) {
        out.push_back({data_->table.serialOf(r), plainText(data_->table.flagOf(r)), r.state});
    }
    return out;
}

}  // namespace serials
