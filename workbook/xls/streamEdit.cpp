#include "workbook/xls/streamEdit.h"

#include <algorithm>

#include "workbook/xls/bytes.h"

namespace serials {

Pieces StreamEdit::apply() const {
    Pieces out;
    std::vector<Placed> placed;
    placed.reserve(slots_.size());
    std::size_t from = 0;
    bool resized = false;
    for (const auto& [offset, s] : slots_) {
        out.refer(stream_.substr(from, offset - from));
        placed.push_back({offset, out.size(), &s});
        out.add(s.before);
        if (s.replacement) {
            out.add(*s.replacement);
        } else {
            out.refer(stream_.substr(offset, s.length));
        }
        out.add(s.after);
        from = offset + s.length;
        resized = resized || s.newLength() != s.length;
    }
    out.refer(stream_.substr(from));
    if (resized) fixPositions(placed, out);
    return out;
}

// Where a position of the old stream lies in the new one. A record's start moves to the start of
// what was inserted before it; a position inside a record moves with the record.
std::size_t StreamEdit::moved(const std::vector<Placed>& placed, std::size_t oldPosition) const {
    const auto after = std::upper_bound(placed.begin(), placed.end(), oldPosition,
                                        [](std::size_t p, const Placed& x) { return p < x.offset; });
    if (after == placed.begin()) return oldPosition;
    const Placed& x = *(after - 1);
    const Slot& s = *x.slot;
    const std::size_t within = oldPosition - x.offset;
    if (within == 0) return x.newOffset;
    if (within < s.length) {
        return x.newOffset + s.before.size() + (s.replacement ? std::min(within, s.replacement->size()) : within);
    }
    return x.newOffset + s.newLength() + (within - s.length);
}

void StreamEdit::fixPositions(const std::vector<Placed>& placed, Pieces& out) const {
    // The records of the current row block, back to the last DBCELL: where a DBCELL's first ROW is.
    std::vector<std::size_t> block;
    RecordWalk walk(substreams(stream_));
    for (Record r; walk.next(r);) {
        if (r.type == rt::Bof) block.clear();
        block.push_back(r.offset);
        const auto slot = slots_.find(r.offset);
        const Slot* s = slot == slots_.end() ? nullptr : &slot->second;
        if (!s || !s->replacement) fixRecord(placed, r, s, block, out);
        if (r.type == rt::DbCell) block.clear();
    }
}

void StreamEdit::fixRecord(const std::vector<Placed>& placed, const Record& r, const Slot* slot,
                           const std::vector<std::size_t>& block, Pieces& out) const {
    const std::size_t at = moved(placed, r.offset) + (slot ? slot->before.size() : 0);
    std::string body(r.body);
    const auto move32 = [&](std::size_t field) {
        put32(body, field, static_cast<std::uint32_t>(moved(placed, le32(r.body, field))));
    };
    switch (r.type) {
    case rt::BoundSheet:
        if (r.body.size() < 4) return;
        move32(0);
        break;
    case rt::Index:
        if (r.body.size() < 16) return;
        move32(12);  // the DEFCOLWIDTH record
        for (std::size_t field = 16; field + 4 <= r.body.size(); field += 4) move32(field);
        break;
    case rt::DbCell: {
        // Back to the block's first ROW record, then from the end of that record to the first
        // cell of each row, each from the one before.
        if (r.body.size() < 4) return;
        const std::uint32_t back = le32(r.body, 0);
        if (back == 0 || back > r.offset) return;
        const std::size_t firstRow = r.offset - back;
        const bool found = std::binary_search(block.begin(), block.end(), firstRow);
        std::size_t oldPrevious = found ? recordAt(stream_, firstRow).end() : firstRow + 20;
        put32(body, 0, static_cast<std::uint32_t>(at - moved(placed, firstRow)));
        std::size_t newPrevious = moved(placed, oldPrevious);
        for (std::size_t field = 4; field + 2 <= r.body.size(); field += 2) {
            const std::size_t oldCell = oldPrevious + le16(r.body, field);
            const std::size_t newCell = moved(placed, oldCell);
            put16(body, field, static_cast<std::uint32_t>(newCell - newPrevious) & 0xFFFF);
            oldPrevious = oldCell;
            newPrevious = newCell;
        }
        break;
    }
    default: return;
    }
    if (body != r.body) out.patch(at + 4, std::move(body));
}

}  // namespace serials
