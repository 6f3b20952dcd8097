#include "trace/tracedView.h"

#include "common/textConversion.h"
#include "trace/quotedText.h"
#include "trace/traceTexts.h"

namespace trace {

void TracedView::SetText(ControlId id, std::wstring_view text) {
    if (noting_ && form_.Text(id) != text) note(std::string(name_(id)) + " " + quoteUtf8(narrow(text)));
    form_.SetText(id, text);
}

void TracedView::SetTag(ControlId id, int tag) {
    if (noting_ && form_.Tag(id) != tag)
        note(std::string(name_(id)) + " " + (tag == ToggleOff ? texts::off : texts::on));
    form_.SetTag(id, tag);
}

void TracedView::SetStatus(std::wstring_view text) {
    if (noting_) note(std::string(texts::status) + " " + quoteUtf8(narrow(text)));
    form_.SetStatus(text);
}

void TracedView::startNoting() {
    changes_.clear();
    noting_ = true;
}

std::vector<std::string> TracedView::takeChanges() {
    noting_ = false;
    return std::move(changes_);
}

void TracedView::note(std::string change) { changes_.push_back(std::move(change)); }

}  // namespace trace
