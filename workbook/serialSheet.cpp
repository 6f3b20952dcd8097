// The serial list's rules, stated once over the rows of either format: a serial is burned when
// any of its rows is. Each format gives a cursor over its rows (listCursor.h); the rules are a
// template over it, so that a row costs no more than the format's own walk.
#include <unordered_set>

#include "workbook/file/fileLayer.h"
#include "workbook/serialBook.h"
#include "workbook/serialSet.h"
#include "workbook/workbookTexts.h"
#include "workbook/xls/serialTable.h"
#include "workbook/xls/workbookFile.h"
#include "workbook/xlsx/listWalk.h"
#include "workbook/xlsx/zipArchive.h"

namespace serials {

// The list's answers, over one format's rows.
class SheetAnswers {
public:
    virtual ~SheetAnswers() = default;
    virtual std::optional<std::string> firstFree() const = 0;
    virtual std::optional<std::string> flagOf(std::string_view serial) const = 0;
    virtual SerialStatus statusOf(std::string_view serial) const = 0;
    virtual std::size_t count(std::string_view serial) const = 0;
    virtual SheetStats stats() const = 0;
    virtual std::size_t freeCount() const = 0;
    virtual std::vector<SerialRow> rows() const = 0;
};

namespace {

// Up to this many serials left, the count asks the burned set of each (its texts are looked
// through from the first for each question); beyond, it makes the burned serials' texts once.
constexpr std::size_t kAskedOneByOne = 16;

// What one walk over the rows tells: the counts, the first row whose own flag is free, and the
// serials of the rows by their flags.
struct Summary {
    SheetStats stats;
    std::optional<std::string> firstFree;  // the serial of the first row whose own flag is free
    SerialSet burned, free, empty;

    template <ListRowView View>
    void add(const ListRow& r, const View& at) {
        ++stats.rows;
        switch (r.state) {
        case FlagState::Free:
            ++stats.free;
            if (!firstFree) firstFree = at.serialText();
            free.add(r, at);
            return;
        case FlagState::Burned:
            ++stats.burned;
            burned.add(r, at);
            return;
        case FlagState::Empty:
            ++stats.empty;
            empty.add(r, at);
            return;
        }
    }
    void finish() {
        burned.finish();
        free.finish();
        empty.finish();
    }
};

// An .xls: sheet1 read once, its rows handed to the summary on the way.
class XlsRows {
public:
    XlsRows(std::string_view fileBytes, Summary& summary) : file_(fileBytes), table_(read(summary)) {}
    RowCursor cursor() const { return RowCursor(table_); }
    const SharedStrings& strings() const { return table_.globals.sharedStrings; }

private:
    struct Take final : RowSink {
        explicit Take(Summary& s) : summary(s) {}
        void row(const SerialTable& t, const RowCells& cells) override {
            ListRow r;
            describeRow(cells, r);
            summary.add(r, RowView(t, cells));
        }
        void notASerial() override { ++summary.stats.notSerials; }
        void restart() override { summary = {}; }
        Summary& summary;
    };
    SerialTable read(Summary& summary) {
        Take take(summary);
        return readSerialTable(file_.stream(), &take);
    }

    WorkbookFile file_;
    SerialTable table_;
};

// An .xlsx: the package read, and sheet1's rows walked once as the part inflates.
class XlsxRows {
public:
    XlsxRows(std::string_view fileBytes, Summary& summary) : book_(fileBytes) {
        xlsx::ListWalk walk(book_);
        for (ListRow r; walk.next(r);) summary.add(r, walk);
        summary.stats.notSerials = walk.notSerials();
    }
    xlsx::ListWalk cursor() const { return xlsx::ListWalk(book_); }
    const xlsx::SharedStrings& strings() const { return book_.strings(); }

private:
    xlsx::XlsxBook book_;
};

static_assert(ListRowView<RowView> && ListCursor<RowCursor>, "the .xls row walk is a list cursor");
static_assert(ListCursor<xlsx::ListWalk>, "the .xlsx list walk is a list cursor");

// The list's rules over one format's rows. The content is kept as it came (mapped, where the
// file was read from disk); an answer that needs the rows again walks them again.
template <class Rows>
class RulesOver final : public SheetAnswers {
public:
    explicit RulesOver(fileLayer::FileContent content)
        : content_(std::move(content)), rows_(content_.bytes(), summary_) {
        summary_.finish();
    }

    // Mostly the first row with a free flag holds a serial burned nowhere: that is checked alone.
    // Otherwise every burned serial's text is made once and the rows are walked again.
    std::optional<std::string> firstFree() const override {
        const std::optional<std::string>& first = summary_.firstFree;
        if (!first || summary_.burned.empty() || !summary_.burned.holds(SerialKey(*first, rows_.strings())))
            return first;
        const std::unordered_set<std::string> burned = summary_.burned.texts(rows_.strings());
        auto cursor = rows_.cursor();
        for (ListRow r; cursor.next(r);) {
            if (r.state != FlagState::Free) continue;
            std::string serial = cursor.serialText();
            if (!burned.count(serial)) return serial;
        }
        return std::nullopt;
    }

    std::optional<std::string> flagOf(std::string_view serial) const override {
        std::optional<std::string> flag;
        forEachRowOf(serial, [&](const ListRow&, const auto& at) {
            flag = at.flagText();
            return false;
        });
        return flag;
    }

    // Told by the serials the first walk gathered: no walk.
    SerialStatus statusOf(std::string_view serial) const override {
        if (!isSerialText(serial)) return SerialStatus::Absent;  // no row holds one
        const SerialKey key(serial, rows_.strings());
        if (summary_.burned.holds(key)) return SerialStatus::Burned;
        return summary_.free.holds(key) || summary_.empty.holds(key) ? SerialStatus::Free : SerialStatus::Absent;
    }

    std::size_t count(std::string_view serial) const override {
        std::size_t n = 0;
        forEachRowOf(serial, [&](const ListRow&, const auto&) { return ++n; });
        return n;
    }

    SheetStats stats() const override { return summary_.stats; }

    // The distinct serials of rows with a free flag that no burned row holds. Few left, the usual
    // list's state, each is asked of the burned set as it is kept; more, the burned serials' texts
    // are made once.
    std::size_t freeCount() const override {
        std::unordered_set<std::string> offered = summary_.free.texts(rows_.strings());
        if (summary_.burned.empty()) return offered.size();
        const bool oneByOne = offered.size() <= kAskedOneByOne;
        std::unordered_set<std::string> burned;
        if (!oneByOne) burned = summary_.burned.texts(rows_.strings());
        std::erase_if(offered, [&](const std::string& s) {
            return oneByOne ? summary_.burned.holds(SerialKey(s, rows_.strings())) : burned.count(s) > 0;
        });
        return offered.size();
    }

    std::vector<SerialRow> rows() const override {
        std::vector<SerialRow> out;
        auto cursor = rows_.cursor();
        for (ListRow r; cursor.next(r);) out.push_back({cursor.serialText(), cursor.flagText(), r.state});
        return out;
    }

private:
    // The rows holding `serial`, in order, until `visit` says stop.
    template <class Visit>
    void forEachRowOf(std::string_view serial, const Visit& visit) const {
        if (!isSerialText(serial)) return;  // no row holds one
        const SerialKey key(serial, rows_.strings());
        auto cursor = rows_.cursor();
        for (ListRow r; cursor.next(r);) {
            if (key.matches(r, cursor) && !visit(r, cursor)) return;
        }
    }

    fileLayer::FileContent content_;
    Summary summary_;
    Rows rows_;
};

}  // namespace

SerialSheet::SerialSheet(std::shared_ptr<const SheetAnswers> answers) : answers_(std::move(answers)) {}

SerialSheet SerialSheet::read(const std::string& path) { return fromContent(fileLayer::readShared(path), path); }

SerialSheet SerialSheet::parse(std::string_view fileBytes, const std::string& nameForErrors) {
    auto copy = std::make_shared<const std::string>(fileBytes);
    return fromContent(fileLayer::FileContent(copy, *copy, {}), nameForErrors);
}

// An .xlsx is a zip package; anything else is taken for an .xls.
SerialSheet SerialSheet::fromContent(fileLayer::FileContent content, const std::string& nameForErrors) {
    try {
        if (xlsx::looksLikeZip(content.bytes()))
            return SerialSheet(std::make_shared<const RulesOver<XlsxRows>>(std::move(content)));
        return SerialSheet(std::make_shared<const RulesOver<XlsRows>>(std::move(content)));
    } catch (const BadWorkbook& e) {
        throw WorkbookError(texts::aboutWorkbook(nameForErrors, e.what()));
    }
}

std::optional<std::string> SerialSheet::firstFree() const { return answers_->firstFree(); }
std::optional<std::string> SerialSheet::flagOf(std::string_view serial) const { return answers_->flagOf(serial); }
SerialStatus SerialSheet::statusOf(std::string_view serial) const { return answers_->statusOf(serial); }
std::size_t SerialSheet::count(std::string_view serial) const { return answers_->count(serial); }
SheetStats SerialSheet::stats() const { return answers_->stats(); }
std::size_t SerialSheet::freeCount() const { return answers_->freeCount(); }
std::vector<SerialRow> SerialSheet::rows() const { return answers_->rows(); }

}  // namespace serials
