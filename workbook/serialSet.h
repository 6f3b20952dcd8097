// Serials gathered from a list's rows, kept as cheaply as their cells allow: a shared string by its
// index, a number by its value (its text names it alone), only other texts as texts. The list's
// first walk gathers one set for each state of a flag, so that a serial is judged without walking
// the rows again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workbook/cellValue.h"
#include "workbook/listCursor.h"

namespace serials {

// A serial asked for, as each kind of cell would hold it.
struct SerialKey {
    template <ListStrings Strings>
    SerialKey(std::string_view serial, const Strings& strings)
        : text(serial), number(numberNamed(serial)), shared(strings.find(serial)) {}

    // Whether the row's serial cell reads it.
    template <ListRowView View>
    bool matches(const ListRow& row, const View& at) const {
        switch (row.kind) {
        case SerialKind::Shared: return std::binary_search(shared.begin(), shared.end(), row.shared);
        case SerialKind::Number: return number && *number == row.number;
        case SerialKind::Text: break;
        }
        return at.serialText() == text;
    }

    std::string_view text;
    std::optional<double> number;
    std::vector<std::uint32_t> shared;  // ascending
};

// Texts one after the other in one block: kept at the cost of their bytes, as the rows give
// them, and looked through from the first when asked (once for an answer, never for each row).
class TextList {
public:
    void add(std::string_view text) {
        block_ += text;
        ends_.push_back(block_.size());
    }
    bool empty() const { return ends_.empty(); }
    bool holds(std::string_view text) const {
        std::size_t begin = 0;
        for (std::size_t end : ends_) {
            if (end - begin == text.size() && std::string_view(block_).substr(begin, end - begin) == text) return true;
            begin = end;
        }
        return false;
    }
    template <class Visit>
    void forEach(const Visit& visit) const {
        std::size_t begin = 0;
        for (std::size_t end : ends_) {
            visit(std::string_view(block_).substr(begin, end - begin));
            begin = end;
        }
    }

private:
    std::string block_;
    std::vector<std::size_t> ends_;
};

class SerialSet {
public:
    template <ListRowView View>
    void add(const ListRow& row, const View& at) {
        switch (row.kind) {
        case SerialKind::Shared:
            if (shared_.empty()) shared_.resize(at.strings().size());
            shared_[row.shared] = true;
            return;
        case SerialKind::Number: numbers_.push_back(row.number == 0 ? 0.0 : row.number); return;  // -0 and 0 alike
        case SerialKind::Text: texts_.add(at.serialText()); return;
        }
    }
    // Once every row is added.
    void finish() {
        if (!std::is_sorted(numbers_.begin(), numbers_.end())) std::sort(numbers_.begin(), numbers_.end());
    }
    bool empty() const { return shared_.empty() && numbers_.empty() && texts_.empty(); }
    // Whether a row of the set holds the serial.
    bool holds(const SerialKey& key) const {
        for (std::uint32_t i : key.shared) {
            if (i < shared_.size() && shared_[i]) return true;
        }
        return texts_.holds(key.text) || (key.number && std::binary_search(numbers_.begin(), numbers_.end(),
                                                                           *key.number == 0 ? 0.0 : *key.number));
    }
    // Every serial of the set as text, made now, each once.
    template <ListStrings Strings>
    std::unordered_set<std::string> texts(const Strings& strings) const {
        std::unordered_set<std::string> out;
        texts_.forEach([&](std::string_view text) { out.emplace(text); });
        std::vector<std::uint32_t> shared;
        for (std::size_t i = 0; i < shared_.size(); ++i) {
            if (shared_[i]) shared.push_back(static_cast<std::uint32_t>(i));
        }
        for (std::string& s : strings.texts(shared)) out.insert(std::move(s));
        for (double n : numbers_) out.insert(plainNumber(n));
        return out;
    }

private:
    std::vector<bool> shared_;  // by index, once any is
    std::vector<double> numbers_;
    TextList texts_;
};

}  // namespace serials
