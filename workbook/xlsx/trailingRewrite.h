// A sheet part rewritten on a thread of its own while a mark's plan reads it: the plan hands on its
// edits as it finds them, and the rewrite, trailing the read, copies a byte once the plan has
// settled that no edit starts before it. Reading and rewriting then take little more time than
// the rewriting alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "workbook/xlsx/byteSource.h"
#include "workbook/xlsx/listWalk.h"
#include "workbook/xlsx/parallelDeflate.h"

namespace xlsx {

struct PartEdit {
    std::uint64_t begin = 0, end = 0;  // the span of the part replaced; begin == end inserts
    std::string text;
};

class EditFeed {
public:
    // The reading side. Edits come in order, none overlapping, each before the next settle().
    void add(PartEdit edit);
    // No edit will start before `offset` but those added.
    void settle(std::uint64_t offset);
    // Every edit is added.
    void finish();
    // The rewrite is not wanted: it stops at its next wait.
    void cancel();

    // The rewriting side. Waits until bytes from `offset` on are settled; then, how far they are
    // (past the end once finished). Throws Cancelled.
    std::uint64_t await(std::uint64_t offset);
    // Edit `i` when it is added, into `out`.
    bool edit(std::size_t i, PartEdit& out);

    struct Cancelled {};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PartEdit> edits_;
    std::uint64_t settled_ = 0;
    bool finished_ = false, cancelled_ = false;
};

// A sheet part's bytes with the feed's edits made, as they are settled.
class EditedSource final : public ByteSource {
public:
    EditedSource(ByteSource& part, EditFeed& feed) : part_(part), feed_(feed) {}
    // Throws BadXlsx (from the part), EditFeed::Cancelled.
    std::string_view more() override;

private:
    bool nextChunk();

    ByteSource& part_;
    EditFeed& feed_;
    std::string_view chunk_;          // the part's bytes at hand
    std::uint64_t chunkAt_ = 0;       // the offset of chunk_[0]
    std::uint64_t at_ = 0;            // the next byte of the part to hand on
    std::size_t nextEdit_ = 0;
    PartEdit edit_;                   // the edit whose text was handed on last
    bool partDone_ = false;
};

// The sheet part of `book` deflated anew with the edits its feed is handed. Destroyed unfinished,
// it cancels the rewrite.
class TrailingRewrite {
public:
    // `book` must outlive the rewrite.
    explicit TrailingRewrite(const XlsxBook& book) : thread_([this, &book] { run(book); }) {}
    ~TrailingRewrite();
    TrailingRewrite(const TrailingRewrite&) = delete;
    TrailingRewrite& operator=(const TrailingRewrite&) = delete;

    EditFeed& feed() { return feed_; }
    // Once the feed is finished: the part deflated. Rethrows what stopped the rewrite.
    DeflatedPart result();

private:
    void run(const XlsxBook& book);

    EditFeed feed_;
    DeflatedPart part_;
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace xlsx
