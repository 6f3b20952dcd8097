// The serial list's rules over sheet1's rows: a serial is burned when any of its rows is.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "workbook/xls/bytes.h"
#include "workbook/cellFlag.h"
#include "workbook/file/fileLayer.h"
#include "workbook/serialBook.h"
#include "workbook/xls/serialTable.h"
#include "workbook/xls/workbookFile.h"
#include "workbook/workbookTexts.h"
#include "workbook/xlsx/xlsxSerialSheet.h"
#include "workbook/xlsx/zipArchive.h"

namespace serials {

namespace {

// The serials of burned rows, kept as cheaply as the cells allow: a shared string by its index, a
// number by its value (its text names it alone), any other text made.
struct BurnedSerials {
    std::vector<bool> shared;  // by index, once any is
    std::vector<double> numbers;
    std::unordered_set<std::string> texts;

    bool empty() const { return shared.empty() && numbers.empty() && texts.empty(); }
    void add(const SerialTable& t, const ListRow& r) {
        const Record cell = recordAt(t.stream, r.serial.record);
        if (cell.type == rt::LabelSst) {
            if (shared.empty()) shared.resize(t.globals.sharedStrings.size());
            shared[le32(cell.body, 6)] = true;
            return;
        }
        const CellValue v = t.cells().value(cell, r.serial.slot);
        if (v.kind == ValueKind::Number) {
            numbers.push_back(v.number == 0 ? 0.0 : v.number);  // -0 and 0 read alike
        } else {
            texts.insert(plainText(v));
        }
    }
    void sort() {  // mostly in order already
        if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
    }
    std::vector<std::uint32_t> sharedIndices() const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < shared.size(); ++i) {
            if (shared[i]) out.push_back(static_cast<std::uint32_t>(i));
        }
        return out;
    }
    // Whether the serial `text` is burned; its row's cell is a shared string `index` when given.
    bool holds(const SharedStrings& sst, std::string_view text, std::optional<std::uint32_t> index) const {
        if (index && !shared.empty() && shared[*index]) return true;
        if (texts.count(std::string(text))) return true;
        double n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (error == std::errc() && end == text.data() + text.size() && plainNumber(n) == text &&
            std::binary_search(numbers.begin(), numbers.end(), n == 0 ? 0.0 : n)) {
            return true;
        }
        if (shared.empty()) return false;
        for (std::uint32_t i : sst.find(text)) {  // the same text stored twice
            if (shared[i]) return true;
        }
        return false;
    }
};

// What one walk over the rows tells.
struct Summary : RowSink {
    SheetStats stats;
    std::optional<ListRow> firstFree;  // the first row whose own flag is free
    BurnedSerials burned;
    void row(const SerialTable& t, const ListRow& r) override {
        ++stats.rows;
        stats.free += r.state == FlagState::Free;
        stats.burned += r.state == FlagState::Burned;
        stats.empty += r.state == FlagState::Empty;
        if (r.state == FlagState::Free && !firstFree) firstFree = r;
        if (r.state == FlagState::Burned) burned.add(t, r);
    }
    void notASerial() override { ++stats.notSerials; }
    void restart() override { *this = {}; }
};

std::optional<std::uint32_t> sharedIndexOf(const SerialTable& t, const ListRow& r) {
    const Record cell = recordAt(t.stream, r.serial.record);
    if (cell.type != rt::LabelSst) return std::nullopt;
    return le32(cell.body, 6);
}

}  // namespace

// The workbook's bytes and what was found in them: where the list is, and what the walk over its
// rows while it was read told.
struct SerialSheet::Data {
    explicit Data(fileLayer::FileContent bytes)
        : content(std::move(bytes)), file(content.bytes()), table(readSerialTable(file.stream(), &summary)) {
        summary.burned.sort();
    }
    // The rows holding `serial`, in order, until `visit` says stop.
    template <class Visit>
    void forEachRowOf(std::string_view serial, const Visit& visit) const {
        if (!isSerialText(serial)) return;  // no row holds one
        const std::vector<std::uint32_t> shared = table.globals.sharedStrings.find(serial);
        RowWalk walk(table);
        for (ListRow r; walk.next(r);) {
            if (holdsSerial(table, r, serial, shared) && !visit(r)) return;
        }
    }
    // The first row whose serial has no burned row, found with every burned serial's text at hand.
    std::optional<std::string> firstFreeOfAll() const {
        const SharedStrings& sst = table.globals.sharedStrings;
        std::unordered_set<std::string> texts = summary.burned.texts;
        for (std::string& s : sst.texts(summary.burned.sharedIndices())) texts.insert(std::move(s));
        for (double n : summary.burned.numbers) texts.insert(plainNumber(n));
        RowWalk walk(table);
        for (ListRow r; walk.next(r);) {
            if (r.state != FlagState::Free) continue;
            std::string serial = table.serialOf(r);
            if (!texts.count(serial)) return serial;
        }
        return std::nullopt;
    }

    // The distinct serials of rows with a free flag that no burned row holds: only the free rows'
    // serials are made, judged against the burned ones gathered while the sheet was read.
    std::size_t freeCount() const {
        std::unordered_set<std::string> offered;
        RowWalk walk(table);
        for (ListRow r; walk.next(r);) {
            if (r.state != FlagState::Free) continue;
            std::string serial = table.serialOf(r);
            if (offered.count(serial)) continue;
            if (!summary.burned.empty() &&
                summary.burned.holds(table.globals.sharedStrings, serial, sharedIndexOf(table, r)))
                continue;
            offered.insert(std::move(serial));
        }
        return offered.size();
    }

    fileLayer::FileContent content;
    WorkbookFile file;
    Summary summary;
    SerialTable table;
};

SerialSheet SerialSheet::read(const std::string& path) { return fromContent(fileLayer::readShared(path), path); }

SerialSheet SerialSheet::parse(std::string_view fileBytes, const std::string& nameForErrors) {
    auto copy = std::make_shared<const std::string>(fileBytes);
    return fromContent(fileLayer::FileContent(copy, *copy, {}), nameForErrors);
}

// The content is kept as it came (mapped, where the file was read from disk), by either engine.
SerialSheet SerialSheet::fromContent(fileLayer::FileContent content, const std::string& nameForErrors) {
    try {
        // An .xlsx is a zip package, read by its own engine; anything else is taken for an .xls.
        if (xlsx::looksLikeZip(content.bytes()))
            return SerialSheet(std::make_shared<const xlsx::SerialSheet>(xlsx::SerialSheet::parse(std::move(content))));
        return SerialSheet(std::make_shared<const Data>(std::move(content)));
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(nameForErrors, e.what()));
    }
}

// Mostly the first row with a free flag holds a serial burned nowhere: that is checked alone.
// Otherwise every burned serial's text is made once and the rows are walked again.
std::optional<std::string> SerialSheet::firstFree() const {
    if (xlsx_) return xlsx_->firstFree();
    const Summary& s = data_->summary;
    if (!s.firstFree) return std::nullopt;
    std::string serial = data_->table.serialOf(*s.firstFree);
    if (s.burned.empty() ||
        !s.burned.holds(data_->table.globals.sharedStrings, serial, sharedIndexOf(data_->table, *s.firstFree))) {
        return serial;
    }
    return data_->firstFreeOfAll();
}

std::optional<std::string> SerialSheet::flagOf(std::string_view serial) const {
    if (xlsx_) return xlsx_->flagOf(serial);
    std::optional<std::string> flag;
    data_->forEachRowOf(serial, [&](const ListRow& r) {
        flag = plainText(data_->table.flagOf(r));
        return false;
    });
    return flag;
}

SerialStatus SerialSheet::statusOf(std::string_view serial) const {
    if (xlsx_) return xlsx_->statusOf(serial);
    std::size_t rows = 0;
    bool burned = false;
    data_->forEachRowOf(serial, [&](const ListRow& r) {
        ++rows;
        burned = r.state == FlagState::Burned;
        return !burned;
    });
    return serialStatus(rows, burned);
}

std::size_t SerialSheet::count(std::string_view serial) const {
    if (xlsx_) return xlsx_->count(serial);
    std::size_t n = 0;
    data_->forEachRowOf(serial, [&](const ListRow&) { return ++n; });
    return n;
}

SheetStats SerialSheet::stats() const { return xlsx_ ? xlsx_->stats() : data_->summary.stats; }

std::size_t SerialSheet::freeCount() const {
    if (!xlsx_) return data_->freeCount();
    std::unordered_set<std::string> burned, offered;
    for (SerialRow& r : xlsx_->rows()) {
        if (r.state == FlagState::Burned) burned.insert(std::move(r.serial));
        else if (r.state == FlagState::Free) offered.insert(std::move(r.serial));
    }
    std::size_t n = 0;
    for (const std::string& serial : offered) n += !burned.count(serial);
    return n;
}

std::vector<SerialRow> SerialSheet::rows() const {
    if (xlsx_) return xlsx_->rows();
    std::vector<SerialRow> out;
    RowWalk walk(data_->table);
    for (ListRow r; walk.next(r);) {
        out.push_back({data_->table.serialOf(r), plainText(data_->table.flagOf(r)), r.state});
    }
    return out;
}

}  // namespace serials
