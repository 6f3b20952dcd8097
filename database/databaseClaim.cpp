#include "database/databaseClaim.h"

#include <algorithm>
#include <chrono>

#include "database/listSession.h"
#include "database/listSql.h"
#include "serials/serialTexts.h"

namespace serials {

DatabaseClaim::DatabaseClaim(DatabaseList& list, std::string_view serial, Take take) : list_(list) {
    DatabaseList::Session& s = list_.session();
    generation_ = s.generation;
    if (take == Take::Serial) serial_ = serial;
    OdbcStatement& lock = take == Take::Serial      ? s.lockSerial
                          : take == Take::FirstFree ? s.takeFirstFree
                                                    : *s.takeAndMark;
    const auto started = std::chrono::steady_clock::now();
    try {
        if (take == Take::Serial)
            lock.execute({serial_});
        else if (take == Take::FirstFree)
            lock.execute();
        else
            lock.execute(sql::takeAndMarkParameters(s.shape, list_.station_));
        std::size_t locked = 0;
        while (lock.fetch()) {
            if (rows_.empty()) serial_ = lock.text(ClaimColumn::SerialText).value_or("");
            burned_ = burned_ || lock.text(ClaimColumn::Burned) == "1";
            rows_.push_back({lock.text(ClaimColumn::Key), lock.text(ClaimColumn::Flag), lock.text(ClaimColumn::Time),
                             lock.text(ClaimColumn::Station)});
            if (take == Take::FirstFreeMarked && rows_.size() == 1) {
                locked = std::stoul(lock.text(ClaimColumn::RowsLocked).value_or("0"));
                version_ = lock.text(ClaimColumn::MarkVersion);
                transaction_ = lock.text(ClaimColumn::MarkTransaction);
            }
        }
        lock.close();
        // Every row locked came back marked: the mark waits in the open transaction for mark().
        if (!rows_.empty() && rows_.size() == locked) changed_ = locked;
        open_ = true;
    } catch (const OdbcFailure& f) {
        s.connection.rollback();
        // NOWAIT gives up at once on a row another station holds; a lock held on the whole
        // table (maintenance) is waited for up to its bound.
        const auto waited = std::chrono::steady_clock::now() - started;
        if (f.state() == s.dialect.busyState && waited < std::chrono::milliseconds(s.source.lockTimeoutMs / 2))
            throw SerialListError(texts::aboutDataSource(list_.Path(), texts::serialHeld(serial_)), ListFailure::InUse);
        throw;
    }
}

DatabaseClaim::~DatabaseClaim() {
    if (open_ && list_.holds(generation_)) list_.session_->connection.rollback();
}

void DatabaseClaim::mark() {
    open_ = false;
    const auto failed = [&](std::string_view cause) {
        return SerialListError(texts::markFailed(serial_, texts::aboutDataSource(list_.Path(), cause)));
    };
    // The rows are held by the transaction that locked them; a later session holds nothing.
    if (!list_.holds(generation_)) throw failed(texts::claimLost);
    DatabaseList::Session& s = *list_.session_;
    if (rows_.empty()) {
        s.connection.rollback();
        return;
    }
    try {
        if (!changed_) {
            OdbcStatement& mark = s.markSerial;
            mark.execute(sql::markParameters(s.shape, list_.station_, serial_));
            // The driver gives no result at all where no row changed.
            changed_ = mark.rowsChanged();
            if (*changed_ > 0 && mark.fetch()) {
                version_ = mark.text(1);
                transaction_ = mark.text(2);
            }
            mark.close();
        }
        // Exactly the rows held: any other count means rows the claim did not judge.
        if (*changed_ != rows_.size()) {
            s.connection.rollback();
            throw failed(texts::rowsMarked(rows_.size(), *changed_));
        }
    } catch (const OdbcFailure& f) {
        // The transaction is gone with the failure: nothing of it was marked.
        const bool busy = s.busy(f);
        if (busy)
            s.connection.rollback();
        else
            list_.drop();
        throw failed(busy ? texts::listBusy : texts::databaseFailed(f.what()));
    }
    const DatabaseList::Commit commit = list_.commit(s, transaction_);
    switch (commit.outcome) {
    case DatabaseList::Outcome::Committed: marked_ = true; return;
    case DatabaseList::Outcome::RolledBack: throw failed(texts::databaseFailed(commit.failure));
    case DatabaseList::Outcome::Unknown:
        throw SerialListError(
            texts::markUncertain(serial_, texts::aboutDataSource(list_.Path(), texts::commitUnknown(commit.failure))),
            ListFailure::Uncertain);
    }
}

void DatabaseClaim::undo() {
    if (!marked_) return;
    if (!version_)
        throw SerialListError(texts::undoFailed(serial_, texts::aboutDataSource(list_.Path(), texts::noRowVersion)));
    // A put-back rolled back changed nothing: the rows still hold the mark, and one more
    // try can change only them.
    for (int attempt = 1;; ++attempt) {
        DatabaseList::Commit commit{DatabaseList::Outcome::RolledBack, {}};
        try {
            commit = list_.run([&](DatabaseList::Session& s) { return putBack(s); });
        } catch (const UncertainUndo&) {
            throw;
        } catch (const SerialListError& e) {
            throw SerialListError(texts::undoFailed(serial_, e.what()));
        }
        switch (commit.outcome) {
        case DatabaseList::Outcome::Committed: marked_ = false; return;
        case DatabaseList::Outcome::Unknown:
            throw UncertainUndo(texts::undoUncertain(
                serial_, texts::aboutDataSource(list_.Path(), texts::commitUnknown(commit.failure))));
        case DatabaseList::Outcome::RolledBack:
            if (attempt == 2)
                throw SerialListError(texts::undoFailed(
                    serial_, texts::aboutDataSource(list_.Path(), texts::databaseFailed(commit.failure))));
        }
    }
}

DatabaseList::Commit DatabaseClaim::putBack(DatabaseList::Session& s) {
    const bool byKey = static_cast<bool>(s.shape.key);
    if (!byKey && std::adjacent_find(rows_.begin(), rows_.end(), [](const HeldRow& a, const HeldRow& b) {
                      return a.flag != b.flag || a.time != b.time || a.station != b.station;
                  }) != rows_.end())
        throw SerialListError(texts::aboutDataSource(list_.Path(), texts::rowsCannotBeToldApart));
    std::size_t restored = 0;
    std::optional<std::string> transaction;
    OdbcStatement& restore = s.restoreRows;
    for (const HeldRow& row : rows_) {
        restore.execute(
            sql::restoreParameters(s.shape, row.flag, row.time, row.station, byKey ? row.key : serial_, version_));
        const std::size_t changed = restore.rowsChanged();
        if (changed > 0 && restore.fetch()) transaction = restore.text(1);
        restore.close();
        restored += changed;
        if (!byKey) break;  // one statement puts back every row
    }
    if (restored != rows_.size()) {
        // Someone changed the rows since the mark: another station may have the serial now.
        s.connection.rollback();
        throw UncertainUndo(
            texts::undoUncertain(serial_, texts::aboutDataSource(list_.Path(), texts::markNoLongerHeld)));
    }
    return list_.commit(s, transaction);
}

}  // namespace serials
