#include "workbook/xlsx/xlsxSerialSheet.h"

#include <unordered_set>

#include "serials/serialText.h"
#include "workbook/xlsx/burnedSerials.h"
#include "workbook/xlsx/listWalk.h"

namespace xlsx {

using serials::FlagState;
using serials::SerialStatus;

// The bytes, the package read from them, and what the first walk over the rows told.
struct SerialSheet::Data {
    explicit Data(serials::fileLayer::FileContent file)
        : content(std::move(file)), book(content.bytes()), burned(book.strings()) {
        ListWalk walk(book);
        for (ListRow r; walk.next(r);) {
            ++stats.rows;
            stats.free += r.state == FlagState::Free;
            stats.burned += r.state == FlagState::Burned;
            stats.empty += r.state == FlagState::Empty;
            if (r.state == FlagState::Free && !firstFreeRow) {
                firstFreeRow = r.serialText;
                firstFreeShared = r.serialShared;
            }
            if (r.state == FlagState::Burned) burned.add(r, r.serialShared);
        }
        burned.finish();
        stats.notSerials = walk.notSerials();
    }
    // The rows holding `serial`, in order, until `visit` says stop.
    template <class Visit>
    void forEachRowOf(std::string_view serial, const Visit& visit) const {
        if (!serials::isSerialText(serial)) return;  // no row holds one
        ListWalk walk(book);
        for (ListRow r; walk.next(r);) {
            if (r.serialText == serial && !visit(r)) return;
        }
    }

    const serials::fileLayer::FileContent content;
    const XlsxBook book;
    serials::SheetStats stats;
    std::optional<std::string> firstFreeRow;  // the first row whose own flag is free
    std::optional<std::uint32_t> firstFreeShared;
    BurnedSerials burned;
};

SerialSheet SerialSheet::parse(serials::fileLayer::FileContent content) {
    return SerialSheet(std::make_shared<const Data>(std::move(content)));
}

SerialSheet SerialSheet::parse(std::string_view fileBytes) {
    auto copy = std::make_shared<const std::string>(fileBytes);
    return parse(serials::fileLayer::FileContent(copy, *copy, {}));
}

// Mostly the first row with a free flag holds a serial burned nowhere: that is checked alone.
// Otherwise every burned serial's text is made once and the rows are walked again.
std::optional<std::string> SerialSheet::firstFree() const {
    const Data& d = *data_;
    if (!d.firstFreeRow || d.burned.empty() || !d.burned.holds(*d.firstFreeRow, d.firstFreeShared))
        return d.firstFreeRow;
    const std::unordered_set<std::string> burned = d.burned.texts();
    ListWalk walk(d.book);
    for (ListRow r; walk.next(r);) {
        if (r.state == FlagState::Free && !burned.count(r.serialText)) return r.serialText;
    }
    return std::nullopt;
}

std::optional<std::string> SerialSheet::flagOf(std::string_view serial) const {
    std::optional<std::string> flag;
    data_->forEachRowOf(serial, [&](const ListRow& r) {
        flag = r.flag ? serials::plainText(r.flag->value) : std::string();
        return false;
    });
    return flag;
}

SerialStatus SerialSheet::statusOf(std::string_view serial) const {
    std::size_t rows = 0;
    bool burned = false;
    data_->forEachRowOf(serial, [&](const ListRow& r) {
        ++rows;
        burned = r.state == FlagState::Burned;
        return !burned;
    });
    return serials::serialStatus(rows, burned);
}

std::size_t SerialSheet::count(std::string_view serial) const {
    std::size_t n = 0;
    data_->forEachRowOf(serial, [&](const ListRow&) { return ++n; });
    return n;
}

serials::SheetStats SerialSheet::stats() const { return data_->stats; }

std::vector<serials::SerialRow> SerialSheet::rows() const {
    std::vector<serials::SerialRow> out;
    ListWalk walk(data_->book);
    for (ListRow r; walk.next(r);) {
        out.push_back({r.serialText, r.flag ? serials::plainText(r.flag->value) : std::string(), r.state});
    }
    return out;
}

}  // namespace xlsx
