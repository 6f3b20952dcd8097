/*
 * Collects burned serials in three stores and answers whether a text is among them. add files a
 * row under its shared index, else its number, else its text; finish must run before holds, whose
 * binary search needs the numbers sorted. A lookup tries the direct tests first and walks the
 * shared strings last.
 */
#include "workbook/xlsx/burnedSerials.h"

#include <algorithm>
#include <charconv>

namespace xlsx {

void BurnedSerials::add(const ListRow& row, std::optional<std::uint32_t> shared) {
    if (shared) {
        if (shared_.empty()) shared_.resize(strings_.size());
        shared_[*shared] = true;
    } else if (row.serial.kind == serials::ValueKind::Number) {
        numbers_.push_back(row.serial.number == 0 ? 0.0 : row.serial.number);  // -0 and 0 read alike
    } else {
        texts_.insert(row.serialText);
    }
}

void BurnedSerials::finish() {
    if (!std::is_sorted(numbers_.begin(), numbers_.end())) std::sort(numbers_.begin(), numbers_.end());
}

bool BurnedSerials::holds(std::string_view text, std::optional<std::uint32_t> shared) const {
    if (shared && !shared_.empty() && shared_[*shared]) return true;
    if (texts_.count(std::string(text))) return true;
    double n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // "007" parses to 7, yet matches a burned number 7 only if plainNumber(7) spells it the same
    // way, so differently written texts stay apart.
    if (error == std::errc() && end == text.data() + text.size() && serials::plainNumber(n) == text &&
        std::binary_search(numbers_.begin(), numbers_.end(), n == 0 ? 0.0 : n)) {
        return true;
    }
    for (std::size_t i = 0; i < shared_.size(); ++i) {  // the same text stored twice
        if (shared_[i] && strings_.at(i) == text) return true;
    }
    return false;
}

std::unordered_set<std::string> BurnedSerials::texts() const {
    std::unordered_set<std::string> out = texts_;
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        if (shared_[i]) out.emplace(strings_.at(i));
    }
    for (double n : numbers_) out.insert(serials::plainNumber(n));
    return out;
}

}  // namespace xlsx
