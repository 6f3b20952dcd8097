// The database kind of serial list: a table reached through an ODBC data source file (.dsn),
// laid out like the workbook's sheet1: 序列号 (text) and 标志 (integer, 1 = burned), and, when
// present, 烧录时间 and 工位, filled when a serial is marked. Rows are taken in the table's key
// order (its primary key, else a column named id, else the serial's order).
//
// A claim locks the serial's rows without waiting and judges them by value (the flag = 1 is
// burned); its mark updates them and commits before the phone is written, and a refused write
// puts back what the rows held, only where they still hold this very mark (the row version the
// mark made). The first free serial leaves out rows another station holds, so parallel stations
// are offered different serials. Every statement's waits are bounded (the .dsn's LockTimeout= and
// StatementTimeout=): past them the list is busy, nothing changes.
//
// A COMMIT whose reply is lost may have taken effect or not. It is never sent again: the list
// asks the server what became of the transaction, by its id, on a new connection, and where the
// server cannot tell, it changes nothing more and says that it cannot tell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/stationName.h"
#include "serials/serialList.h"
#include "serials/serialRows.h"

namespace serials {

class DatabaseList : public SerialList {
public:
    // `station`: the name a mark writes into 工位, where the table has the column.
    explicit DatabaseList(std::string dataSourcePath, std::string station = stationName());
    ~DatabaseList() override;
    const std::string& Path() const { return path_; }

    std::optional<std::string> nextFree() override;
    std::unique_ptr<SerialClaim> claim(std::string_view serial) override;
    std::optional<std::size_t> freeCount() override;

    // Takes the first free serial and holds it: for stations that write whatever comes next
    // without offering it first. nullptr when there is none; `serial` is the one held. Where the
    // server can, the rows are locked, judged and marked in one statement, and the claim's
    // mark() only checks and commits that mark; a claim that ends without it marked nothing.
    // Measured against pgbench in bench/stations.sh.
    std::unique_ptr<SerialClaim> claimFirstFree(std::string& serial);

    // The flag text of the serial's first row in key order; nullopt when no row holds it.
    std::optional<std::string> flagOf(std::string_view serial);
    SheetStats stats();
    // Marks the serial's rows burned when none of them is, in one transaction; returns the rows
    // marked: 0 when no row holds it or it is burned already.
    std::size_t markFree(std::string_view serial);
    // Adds the rows in one transaction, refusing them all when any of their serials is already
    // in the table. Returns the rows added.
    std::size_t importRows(const std::vector<SerialRow>& rows);

    struct Session;

private:
    friend class DatabaseClaim;
    // What became of a transaction that was asked to commit.
    enum class Outcome { Committed, RolledBack, Unknown };
    struct Commit {
        Outcome outcome;
        std::string failure;  // the driver's text, when the COMMIT failed
    };

    Session& session();
    // Whether the session made `generation`-th is still the one open: a claim's rows are held
    // by the transaction of the session that locked them, and by no later one.
    bool holds(std::uint64_t generation) const;
    void drop() noexcept;  // after a failure the next call connects afresh
    template <typename Step>
    auto run(Step step);
    // Commits the session's open transaction, whose id is `transaction` (nullopt where the server
    // gives none). Never throws and never sends the COMMIT twice.
    Commit commit(Session& s, const std::optional<std::string>& transaction);
    Outcome outcomeOf(const std::optional<std::string>& transaction, const std::optional<std::string>& serverStarted);

    std::string path_;
    std::string station_;
    std::unique_ptr<Session> session_;
    std::uint64_t sessions_ = 0;  // sessions made so far
};

}  // namespace serials
