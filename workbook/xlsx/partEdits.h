// A sheet part's bytes with a mark's edits made, handed on as the part inflates: each edit
// replaces a span of the part (a flag cell's XML) by its text, or inserts it where the span is
// empty. The bytes between edits are the part's own, passed on as they come; the bytes each edit
// replaced are kept aside, for the mark to see that they were what it meant to replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xlsx/byteSource.h"

namespace xlsx {

struct PartEdit {
    std::uint64_t begin = 0, end = 0;  // the span of the part replaced; begin == end inserts
    std::string text;
};

class EditedPart final : public ByteSource {
public:
    // `edits` in order, none overlapping, none past the part's end (else std::logic_error).
    EditedPart(ByteSource& part, std::vector<PartEdit> edits) : part_(part), edits_(std::move(edits)) {}
    // Throws BadXlsx (from the part).
    std::string_view more() override;
    // Once the part is handed on: the bytes each edit replaced, in the edits' order.
    const std::vector<std::string>& replaced() const { return replaced_; }

private:
    bool reach();

    ByteSource& part_;
    std::vector<PartEdit> edits_;
    std::string_view chunk_;     // the part's bytes at hand
    std::uint64_t chunkAt_ = 0;  // the offset of chunk_[0]
    std::uint64_t at_ = 0;       // the next byte of the part to hand on
    std::uint64_t skipTo_ = 0;   // the end of the span of the edit handed on last
    std::size_t nextEdit_ = 0;
    std::vector<std::string> replaced_;
    bool partDone_ = false;
};

}  // namespace xlsx
