#include "workbook/xlsx/partEdits.h"

#include <algorithm>
#include <stdexcept>

namespace xlsx {

// Takes the part's chunks until the one holding at_; false when the part ends before it.
bool EditedPart::reach() {
    while (!partDone_ && at_ >= chunkAt_ + chunk_.size()) {
        chunkAt_ += chunk_.size();
        chunk_ = part_.more();
        partDone_ = chunk_.empty();
    }
    return at_ < chunkAt_ + chunk_.size();
}

// Hands on a run of the part's bytes up to the next edit, or an edit's text.
std::string_view EditedPart::more() {
    for (;;) {
        while (at_ < skipTo_) {  // the span of the edit handed on last: kept aside
            if (!reach()) throw std::logic_error("an edit past the part's end");
            const std::uint64_t stop = std::min(skipTo_, chunkAt_ + chunk_.size());
            replaced_.back().append(chunk_.substr(static_cast<std::size_t>(at_ - chunkAt_),
                                                  static_cast<std::size_t>(stop - at_)));
            at_ = stop;
        }
        const bool inPart = reach();
        const PartEdit* edit = nextEdit_ < edits_.size() ? &edits_[nextEdit_] : nullptr;
        if (edit && (edit->begin < at_ || edit->end < edit->begin)) throw std::logic_error("edits out of order");
        if (edit && edit->begin == at_) {
            ++nextEdit_;
            replaced_.emplace_back();
            skipTo_ = edit->end;
            if (edit->text.empty()) continue;
            return edit->text;
        }
        if (!inPart) {
            if (edit) throw std::logic_error("an edit past the part's end");
            return {};
        }
        std::uint64_t stop = chunkAt_ + chunk_.size();
        if (edit) stop = std::min(stop, edit->begin);
        const std::string_view out =
            chunk_.substr(static_cast<std::size_t>(at_ - chunkAt_), static_cast<std::size_t>(stop - at_));
        at_ = stop;
        return out;
    }
}

}  // namespace xlsx
