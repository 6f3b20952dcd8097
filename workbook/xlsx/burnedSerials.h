// The serials of burned rows, kept as cheaply as their cells allow, as the .xls engine keeps them:
// a shared string by its index, a number by its value (its text names it alone), only other texts
// as texts. What the list's first walk gathers to tell a free row's serial burned elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workbook/xlsx/listWalk.h"

namespace xlsx {

class BurnedSerials {
public:
    explicit BurnedSerials(const SharedStrings& strings) : strings_(strings) {}
    void add(const ListRow& row, std::optional<std::uint32_t> shared);
    // Once every burned row is added.
    void finish();
    bool empty() const { return shared_.empty() && numbers_.empty() && texts_.empty(); }
    // Whether the serial `text` has a burned row; its own cell is shared string `shared` if given.
    bool holds(std::string_view text, std::optional<std::uint32_t> shared) const;
    // Every burned serial's text, made now.
    std::unordered_set<std::string> texts() const;

private:
    const SharedStrings& strings_;
    std::vector<bool> shared_;  // by index, once any is
    std::vector<double> numbers_;
    std::unordered_set<std::string> texts_;
};

}  // namespace xlsx
