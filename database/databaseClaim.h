// A serial held: its rows locked in the open transaction of the session that locked them, until
// the mark commits it or the claim ends without one. What the rows held before is kept, so that a
// mark the phone made useless can be taken back. Private to database/.
//
// A take (the first free serial, for stations that write whatever comes next) may lock, judge
// and mark in one statement: the mark then waits in the open transaction, where nothing outside
// sees it, and mark() commits it; a claim that ends without mark() rolls it back. So a take marks
// nothing for good that is not then written or undone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/odbcList.h"

namespace serials {

class DatabaseClaim : public SerialClaim {
public:
    enum class Take {
        Serial,          // the serial given
        FirstFree,       // the first free serial
        FirstFreeMarked  // the first free serial, marked in the same statement where it is free
    };
    // Locks the serial's rows (`serial` is ignored but for Take::Serial). Throws SerialListError
    // (InUse) for rows another station holds, OdbcFailure for what the run rule settles.
    DatabaseClaim(DatabaseList& list, std::string_view serial, Take take);
    ~DatabaseClaim() override;

    std::size_t rows() const { return rows_.size(); }
    // Whether the take marked every row it locked, so that mark() has only to commit. A take that
    // did not (no free serial, a row burned meanwhile, a row left unmarked) is let go, and the
    // serial taken in two steps.
    bool marksPending() const { return changed_.has_value(); }
    const std::string& serial() const { return serial_; }

    SerialStatus status() const override { return serialStatus(rows_.size(), burned_); }
    // Marks the rows, where the take has not, and commits, so that the mark outlives this
    // process and the connection.
    void mark() override;
    // Each marked row back to what it held, in one transaction, where it still holds this very
    // mark: burned, and of the row version the mark made, which no other claim, and no undo of
    // this one, can give it. A row changed since leaves them all as they are.
    void undo() override;

private:
    struct HeldRow {
        std::optional<std::string> key, flag, time, station;
    };
    // The rows back to what they held, and the commit's outcome.
    DatabaseList::Commit putBack(DatabaseList::Session& s);

    DatabaseList& list_;
    std::string serial_;
    std::vector<HeldRow> rows_;
    std::uint64_t generation_ = 0;            // the session whose transaction holds the rows
    std::optional<std::string> version_;      // the row version the mark made
    std::optional<std::string> transaction_;  // the id of the transaction that marks
    std::optional<std::size_t> changed_;      // the rows the take marked, where it did
    bool burned_ = false;
    bool open_ = false;    // the transaction holding the rows
    bool marked_ = false;  // the mark committed, not taken back
};

}  // namespace serials
