/*
 * Builds the new stream in two passes. apply() first copies each record, with its insertions or
 * replacement, and notes in newStart_ where each one begins; then fixPositions() overwrites the
 * stored positions in the copied records. moved() translates an old position into a new one and
 * depends on newStart_, so it has meaning only once the first pass is complete.
 */
#include "streamEdit.h"

#include <algorithm>

#include "bytes.h"

namespace serials {

// The records must be in stream order and adjoin each other, as bytes between two records would
// not be copied.
std::string StreamEdit::apply() const {
    std::string out;
    out.reserve(stream_.size() + 64);
    newStart_.assign(records_.size(), 0);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Taken before the inserted bytes are written, so that a position pointing to this record
        // leads to them.
        newStart_[i] = out.size();
        const Record& r = records_[i];
        const auto slot = slots_.find(i);
        if (slot == slots_.end()) {
            out.append(stream_.substr(r.offset, r.end() - r.offset));
            continue;
        }
        out += slot->second.before;
        // Tests whether a replacement was set, not its length: an empty one removes the record.
        if (slot->second.replacement) {
            out += *slot->second.replacement;
        } else {
            out.append(stream_.substr(r.offset, r.end() - r.offset));
        }
        out += slot->second.after;
    }
    const std::size_t tail = records_.empty() ? 0 : records_.back().end();
    out.append(stream_.substr(tail));
    // Needs a loop of its own because a record may point to later ones, as BOUNDSHEET does to its
    // sheet. The fields are overwritten in place, so no start changes any more.
    for (std::size_t i = 0; i < records_.size(); ++i) fixPositions(i, out);
    return out;
}

// Where a position of the old stream lies in the new one. A record's start moves to the start of
// what was inserted before it; a position inside a record moves with the record.
std::size_t StreamEdit::moved(std::size_t oldPosition) const {
    if (records_.empty()) return oldPosition;
    // A position at or past the end of the last record keeps its distance from that end, which
    // shifts with the changes made to that record.
    if (oldPosition >= records_.back().end()) {
        const Record& last = records_.back();
        const std::size_t lastIndex = records_.size() - 1;
        const auto slot = slots_.find(lastIndex);
        std::size_t newEnd = newStart_[lastIndex] + last.end() - last.offset;
        if (slot != slots_.end()) {
            const Slot& s = slot->second;
            newEnd = newStart_[lastIndex] + s.before.size() +
                     (s.replacement ? s.replacement->size() : last.end() - last.offset) + s.after.size();
        }
        return newEnd + (oldPosition - last.end());
    }
    // Finds the first record that starts after the position; the one before it contains the
    // position.
    const auto it = std::upper_bound(records_.begin(), records_.end(), oldPosition,
                                     [](std::size_t p, const Record& r) { return p < r.offset; });
    if (it == records_.begin()) return oldPosition;
    const std::size_t i = static_cast<std::size_t>(it - records_.begin()) - 1;
    const std::size_t within = oldPosition - records_[i].offset;
    if (within == 0) return newStart_[i];
    const auto slot = slots_.find(i);
    if (slot == slots_.end()) return newStart_[i] + within;
    const Slot& s = slot->second;
    // Within a replaced record the distance is capped at the new length: 30 bytes into a record
    // replaced by 14 bytes becomes 14.
    return newStart_[i] + s.before.size() + (s.replacement ? std::min(within, s.replacement->size()) : within);
}

void StreamEdit::fixPositions(std::size_t i, std::string& out) const {
    const Record& r = records_[i];
    const auto slot = slots_.find(i);
    // Replacement bytes stay as they were given: whoever replaces a record that stores positions
    // must supply the final ones.
    if (slot != slots_.end() && slot->second.replacement) return;
    const std::size_t at = newStart_[i] + (slot != slots_.end() ? slot->second.before.size() : 0);
    // Skips the 4-byte record header, type and length.
    const std::size_t body = at + 4;
    const auto move32 = [&](std::size_t field) {
        put32(out, body + field, static_cast<std::uint32_t>(moved(le32(r.body, field))));
    };
    switch (r.type) {
        case rt::BoundSheet:
            if (r.body.size() >= 4) move32(0);
            break;
        case rt::Index:
            if (r.body.size() < 16) break;
            move32(12);  // the DEFCOLWIDTH record
            for (std::size_t field = 16; field + 4 <= r.body.size(); field += 4) move32(field);
            break;
        case rt::DbCell: {
            // Back to the block's first ROW record, then from the end of that record to the first
            // cell of each row, each from the one before.
            if (r.body.size() < 4) break;
            const std::uint32_t back = le32(r.body, 0);
            if (back == 0 || back > r.offset) break;
            const std::size_t firstRow = r.offset - back;
            const auto row = std::lower_bound(records_.begin(), records_.end(), firstRow,
                                              [](const Record& x, std::size_t p) { return x.offset < p; });
            // If no record starts there, the end is taken as 20 bytes on: a ROW record's 4-byte
            // header and 16-byte body.
            std::size_t oldPrevious = row != records_.end() && row->offset == firstRow ? row->end() : firstRow + 20;
            put32(out, body, static_cast<std::uint32_t>(at - moved(firstRow)));
            std::size_t newPrevious = moved(oldPrevious);
            // The offsets form a chain, so the old and the new position advance together. From
            // 1020 an offset of 40 leads to 1060; if 14 bytes were inserted between the two, the
            // cell is now at 1074 and the offset becomes 54.
            for (std::size_t field = 4; field + 2 <= r.body.size(); field += 2) {
                const std::size_t oldCell = oldPrevious + le16(r.body, field);
                const std::size_t newCell = moved(oldCell);
                put16(out, body + field, static_cast<std::uint32_t>(newCell - newPrevious) & 0xFFFF);
                oldPrevious = oldCell;
                newPrevious = newCell;
            }
            break;
        }
        default: break;
    }
}

}  // namespace serials
