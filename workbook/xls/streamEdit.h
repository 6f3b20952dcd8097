// Changes to a workbook stream made record by record, and the stream they give with every
// stored stream position moved along: the sheets' BOF positions in BOUNDSHEET, the DBCELL
// positions in INDEX and the offsets within each row block in DBCELL.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xls/biffRecords.h"
#include "workbook/file/pieces.h"

namespace serials {

class StreamEdit {
public:
    explicit StreamEdit(std::string_view stream) : stream_(stream) {}

    // `bytes` (zero or more whole records) take the record's place.
    void replace(const Record& r, std::string bytes) { slot(r).replacement = std::move(bytes); }
    // New records that belong with the record after or before them: a position that pointed to
    // the record points to `bytes` inserted before it.
    void insertBefore(const Record& r, std::string bytes) { slot(r).before += bytes; }
    void insertAfter(const Record& r, std::string bytes) { slot(r).after += bytes; }
    bool empty() const { return slots_.empty(); }

    // The new stream: pieces of the old one, the new records, and the moved positions laid over them.
    Pieces apply() const;

private:
    struct Slot {
        std::size_t length = 0;  // of the record, header included
        std::string before, after;
        std::optional<std::string> replacement;
        std::size_t newLength() const {
            return before.size() + (replacement ? replacement->size() : length) + after.size();
        }
    };
    struct Placed {  // a slot with where it lands
        std::size_t offset, newOffset;
        const Slot* slot;
    };
    Slot& slot(const Record& r) {
        Slot& s = slots_[r.offset];
        s.length = r.end() - r.offset;
        return s;
    }
    std::size_t moved(const std::vector<Placed>& placed, std::size_t oldPosition) const;
    void fixPositions(const std::vector<Placed>& placed, Pieces& out) const;
    void fixRecord(const std::vector<Placed>& placed, const Record& r, const Slot* slot,
                   const std::vector<std::size_t>& block, Pieces& out) const;

    std::string_view stream_;
    std::map<std::size_t, Slot> slots_;  // by the record's offset
};

}  // namespace serials
