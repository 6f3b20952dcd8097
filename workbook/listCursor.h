// The serial list's row, the one the list's rules (serialSheet.cpp) read whatever the format, and
// the cursor each format's engine gives over its rows: the .xls row walk (xls/serialTable.h) and
// the .xlsx list walk (xlsx/listWalk.h). The engines implement it; it knows nothing of them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "serials/flagRule.h"

namespace serials {

// How the row's serial cell stores its serial: enough to tell one serial from another without
// making its text.
enum class SerialKind : std::uint8_t {
    Shared,  // a shared string: `shared` names it
    Number,  // a finite number: `number` (its text is its plain form)
    Text,    // any other text: made when asked
};

// A row of the list that holds a serial.
struct ListRow {
    std::uint32_t place = 0;  // the sheet's row, as the format numbers it (.xls from 0, .xlsx from 1)
    FlagState state = FlagState::Empty;
    SerialKind kind = SerialKind::Text;
    std::uint32_t shared = 0;  // kind Shared
    double number = 0;         // kind Number
};

// A book's shared strings, as both formats keep them.
template <class S>
concept ListStrings = requires(const S s, std::size_t i, std::string_view text,
                               const std::vector<std::uint32_t>& sorted) {
    { s.size() } -> std::convertible_to<std::size_t>;
    { s.text(i) } -> std::same_as<std::string>;
    { s.texts(sorted) } -> std::same_as<std::vector<std::string>>;  // of ascending indices
    { s.find(text) } -> std::same_as<std::vector<std::uint32_t>>;   // the strings that read `text`
};

// Where the list stands on one row: its serial and flag as texts, made when asked, and the
// shared strings its rows name.
template <class R>
concept ListRowView = requires(const R r) {
    { r.serialText() } -> std::same_as<std::string>;
    { r.flagText() } -> std::same_as<std::string>;  // "" when empty
    requires ListStrings<std::remove_cvref_t<decltype(r.strings())>>;
};

// The rows that hold a serial, one at a time in the sheet's order: rows without a serial, and
// those whose serial cell holds a text that cannot travel, are passed over. next() is false
// after the last row; the view then speaks of the row it gave last.
template <class C>
concept ListCursor = ListRowView<C> && requires(C c, ListRow& row) {
    { c.next(row) } -> std::same_as<bool>;
};

}  // namespace serials
