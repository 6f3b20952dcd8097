#include "workbook/workbookQuery.h"

#include <utility>

namespace {

// A serial held in the workbook: the lock and the mark prepared under it. The lock is held from
// the check through the phone's write to a taken-back mark, so the file the undo puts back is
// the one the mark replaced.
class WorkbookClaim : public serials::SerialClaim {
public:
    WorkbookClaim(const std::string& path, std::string_view serial)
        : lock_(path), mark_(serials::prepareMark(path, serial)) {}

    // The serial judged by all its rows, from the read that prepared the mark.
    serials::SerialStatus status() const override { return mark_.status(); }
    void mark() override { mark_.commit(); }
    void undo() override { mark_.undo(); }

private:
    serials::WorkbookLock lock_;
    serials::PreparedMark mark_;
};

}  // namespace

std::optional<std::string> WorkbookQuery::nextFree() {
    leftAtNext_.reset();
    const serials::SerialSheet sheet = serials::SerialSheet::read(path_);
    const SheetAnswer next = RunSheetQuery(sheet, SheetStatement::FirstFreeSerial);
    leftAtNext_ = sheet.freeCount();
    return next.rows > 0 ? next.value : std::nullopt;
}

std::unique_ptr<serials::SerialClaim> WorkbookQuery::claim(std::string_view serial) {
    leftAtNext_.reset();
    try {
        return std::make_unique<WorkbookClaim>(path_, serial);
    } catch (const serials::WorkbookMissing&) {
        // Only the initial path may be missing: a picked workbook that is gone is an error.
        if (picked_) throw;
        return nullptr;
    }
}

std::optional<std::size_t> WorkbookQuery::freeCount() {
    if (const auto left = std::exchange(leftAtNext_, std::nullopt)) return left;
    try {
        return serials::SerialSheet::read(path_).freeCount();
    } catch (const serials::WorkbookMissing&) {
        if (picked_) throw;
        return std::nullopt;  // no list at all
    }
}

SheetAnswer RunSheetQuery(WorkbookQuery& query, SheetStatement statement) {
    return RunSheetQuery(serials::SerialSheet::read(query.Path()), statement);
}

SheetAnswer RunSheetQuery(const serials::SerialSheet& sheet, SheetStatement statement) {
    switch (statement) {
    case SheetStatement::FirstFreeSerial: {
        auto first = sheet.firstFree();
        return {first ? 1u : 0u, std::move(first)};
    }
    }
    return {};
}
