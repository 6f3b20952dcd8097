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

#include "biffRecords.h"

namespace serials {

class StreamEdit {
public:
    StreamEdit(const std::vector<Record>& records, std::string_view stream) : records_(records), stream_(stream) {}

    // `bytes` (zero or more whole records) take the record's place.
    void replace(std::size_t record, std::string bytes) { slots_[record].replacement = std::move(bytes); }
    // New records that belong with the record after or before them: a position that pointed to
    // the record points to `bytes` inserted before it.
    void insertBefore(std::size_t record, std::string bytes) { slots_[record].before += bytes; }
    void insertAfter(std::size_t record, std::string bytes) { slots_[record].after += bytes; }
    bool empty() const { return slots_.empty(); }

    std::string apply() const;

private:
    struct Slot {
        std::string before, after;
        std::optional<std::string> replacement;
    };
    std::size_t moved(std::size_t oldPosition) const;
    void fixPositions(std::size_t record, std::string& out) const;

    const std::vector<Record>& records_;
    std::string_view stream_;
    std::map<std::size_t, Slot> slots_;
    mutable std::vector<std::size_t> newStart_;  // per record, set by apply()
};

}  // namespace serials
