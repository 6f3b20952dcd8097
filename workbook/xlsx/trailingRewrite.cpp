/*
 * Lets one thread deflate a part while another is still finding its edits. The finder adds edits
 * and settles offsets in EditFeed; EditedSource, pulled by deflatePart on the rewrite's thread,
 * waits there and splices edit texts between runs of the part's bytes. The feed's mutex guards all
 * that the two share while both run; the result is taken only after the join.
 */
#include "workbook/xlsx/trailingRewrite.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "workbook/xlsx/entryStream.h"

namespace xlsx {

void EditFeed::add(PartEdit edit) {
    const std::lock_guard lock(mutex_);
    edits_.push_back(std::move(edit));
}

void EditFeed::settle(std::uint64_t offset) {
    {
        const std::lock_guard lock(mutex_);
        if (offset <= settled_) return;
        settled_ = offset;
    }
    changed_.notify_all();
}

void EditFeed::finish() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void EditFeed::cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

std::uint64_t EditFeed::await(std::uint64_t offset) {
    std::unique_lock lock(mutex_);
    // Strictly beyond: with settled_ equal to offset, an edit may still start at that very byte.
    changed_.wait(lock, [&] { return cancelled_ || finished_ || settled_ > offset; });
    if (cancelled_) throw Cancelled{};
    return finished_ ? std::numeric_limits<std::uint64_t>::max() : settled_;
}

bool EditFeed::edit(std::size_t i, PartEdit& out) {
    const std::lock_guard lock(mutex_);
    if (i >= edits_.size()) return false;
    // Copied under the lock, since a later add() may reallocate the vector.
    out = edits_[i];
    return true;
}

// Takes the part's next chunk; false at its end.
bool EditedSource::nextChunk() {
    // Must precede the next read, while chunk_ still has the old length.
    chunkAt_ += chunk_.size();
    chunk_ = part_.more();
    partDone_ = chunk_.empty();
    return !partDone_;
}

// Hands on a run of the part's bytes up to the next edit or the settled end, or an edit's text.
std::string_view EditedSource::more() {
    for (;;) {
        while (!partDone_ && at_ >= chunkAt_ + chunk_.size()) nextChunk();
        // Waiting before asking for the edit matters: edits are added before the settle that
        // passes them, so none below the settled end can be missed.
        const std::uint64_t settled = feed_.await(at_);
        PartEdit next;
        const bool hasEdit = feed_.edit(nextEdit_, next);
        if (hasEdit && next.begin < at_) throw std::logic_error("edits out of order");
        if (hasEdit && next.begin == at_) {
            ++nextEdit_;
            // Kept in a member because the returned view points into its text. An empty text is
            // not returned, as an empty view means the end.
            edit_ = std::move(next);
            at_ = edit_.end;
            if (edit_.text.empty()) continue;
            return edit_.text;
        }
        if (partDone_) {
            if (hasEdit) throw std::logic_error("an edit past the part's end");
            if (settled != std::numeric_limits<std::uint64_t>::max()) continue;  // edits may still come
            return {};
        }
        // With a chunk of 50 bytes at 100, at_ 110, settled 140 and an edit at 130, stop is 130
        // and 20 bytes go out from index 10.
        std::uint64_t stop = std::min(chunkAt_ + chunk_.size(), settled);
        if (hasEdit) stop = std::min(stop, next.begin);
        const std::string_view out = chunk_.substr(static_cast<std::size_t>(at_ - chunkAt_),
                                                   static_cast<std::size_t>(stop - at_));
        at_ = stop;
        return out;
    }
}

TrailingRewrite::~TrailingRewrite() {
    if (!thread_.joinable()) return;
    feed_.cancel();
    thread_.join();
}

DeflatedPart TrailingRewrite::result() {
    // The join makes failure_ and part_ readable without a lock; on an unfinished feed it would
    // wait forever.
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(part_);
}

void TrailingRewrite::run(const XlsxBook& book) {
    try {
        EntryStream part(book.zip(), book.sheet(), PartKind::Sheet);
        EditedSource edited(part, feed_);
        part_ = deflatePart(edited);
    } catch (const EditFeed::Cancelled&) {
    } catch (...) {
        // An exception leaving the thread's function would terminate the program, so it is kept
        // for result().
        failure_ = std::current_exception();
    }
}

}  // namespace xlsx
