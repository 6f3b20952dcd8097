// The workbook globals substream: the BIFF version, encryption, the sheet list and the
// shared-string table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xls/biffRecords.h"

namespace serials {

struct SheetEntry {
    std::string name;
    std::uint32_t position = 0;  // stream offset of the sheet's BOF
    std::uint8_t kind = 0;       // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
};

// The shared-string table, read where it stands: every string is checked once when the table
// is read, and made only when asked for. What the serial list needs of most strings is known
// without making them: which are empty, which read "1" and which could be no serial; and a
// fingerprint of each, so that the strings that read a text are found without reading them all.
class SharedStrings {
public:
    SharedStrings() = default;
    // The table whose SST record is `sst`. Throws BadWorkbook when a string runs past its records.
    SharedStrings(std::string_view stream, const Record& sst);

    std::size_t size() const { return size_; }
    std::string text(std::size_t index) const;
    // Asked of every row's cells: kept in line.
    bool isEmpty(std::size_t index) const { return std::binary_search(empties_.begin(), empties_.end(), index); }
    bool isOne(std::size_t index) const {  // exactly "1"
        return std::binary_search(ones_.begin(), ones_.end(), index);
    }
    bool isSerial(std::size_t index) const {  // isSerialText would hold for its text
        return !isEmpty(index) && !std::binary_search(notSerials_.begin(), notSerials_.end(), index);
    }
    std::optional<std::uint32_t> one() const;  // the first string "1", if any
    // The texts of the strings `sortedIndices` (ascending, repeats allowed), in one walk of the table.
    std::vector<std::string> texts(const std::vector<std::uint32_t>& sortedIndices) const;
    // The indices of the strings that read `text`.
    std::vector<std::uint32_t> find(std::string_view text) const;
    // The table's records as they stand in the stream: the SST record and its CONTINUE records.
    std::string_view records() const { return records_; }

private:
    struct Place {             // where a string starts
        std::uint32_t record;  // stream offset of the record holding its first byte
        std::uint32_t at;      // its place in that record's body
    };
    static constexpr std::size_t kEvery = 64;  // a place kept for every so many strings
    ContinuedReader readerAt(std::size_t index) const;

    std::string_view stream_, records_;
    std::vector<Place> places_;  // of strings 0, kEvery, 2 kEvery, ...
    std::vector<std::uint32_t> empties_, ones_, notSerials_;
    std::vector<std::uint16_t> prints_;     // per string: a fingerprint of its text, for find
    std::vector<std::uint32_t> unprinted_;  // the strings that have none (run on into a CONTINUE)
    std::size_t size_ = 0;
};

struct WorkbookGlobals {
    std::vector<SheetEntry> sheets;
    SharedStrings sharedStrings;
};

// Throws BadWorkbook for an older BIFF version, an encrypted workbook or broken records.
WorkbookGlobals readGlobals(std::string_view stream);

}  // namespace serials
