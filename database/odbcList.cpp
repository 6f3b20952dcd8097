#include "database/odbcList.h"

#include <algorithm>

#include "database/databaseClaim.h"
#include "database/databaseTexts.h"
#include "database/listSession.h"
#include "database/listSql.h"

namespace serials {

DatabaseList::DatabaseList(std::string dataSourcePath, std::string station)
    : path_(std::move(dataSourcePath)), station_(std::move(station)) {}
DatabaseList::~DatabaseList() = default;

std::optional<std::string> DatabaseList::nextFree() {
    return run([](Session& s) {
        s.firstFree.execute();
        std::optional<std::string> serial;
        if (s.firstFree.fetch()) serial = s.firstFree.text(1);
        s.firstFree.close();
        // Released at once: the row was held only so that it is not offered while another
        // station is writing it.
        s.connection.commit();
        return serial;
    });
}

std::unique_ptr<SerialClaim> DatabaseList::claim(std::string_view serial) {
    return run([&](Session&) -> std::unique_ptr<SerialClaim> {
        return std::make_unique<DatabaseClaim>(*this, serial, DatabaseClaim::Take::Serial);
    });
}

// The console's claim is judged before it is marked: the operator was offered the serial, and
// whatever refuses its mark must say so as a failed mark. A take offers nothing first, so it
// locks, judges and marks in one statement where the dialect can. Whatever that statement does
// not carry through cleanly, it leaves to the two steps: a mark the table refuses (a trigger, a
// column too narrow, an update not granted) fails the statement as a whole, and a row burned
// meanwhile or left unmarked leaves the mark short; the statement's transaction is rolled back,
// and the take made as the console's claim is, so that it fails as that one does.
std::unique_ptr<SerialClaim> DatabaseList::claimFirstFree(std::string& serial) {
    return run([&](Session& s) -> std::unique_ptr<SerialClaim> {
        if (s.takeAndMark) {
            try {
                auto marked = std::make_unique<DatabaseClaim>(*this, "", DatabaseClaim::Take::FirstFreeMarked);
                if (marked->marksPending()) {
                    serial = marked->serial();
                    return marked;
                }
            } catch (const OdbcFailure& f) {
                if (s.busy(f) || s.connection.lost()) throw;
            }
        }
        auto claim = std::make_unique<DatabaseClaim>(*this, "", DatabaseClaim::Take::FirstFree);
        if (claim->rows() == 0) return nullptr;  // the claim's end lets the transaction go
        serial = claim->serial();
        return claim;
    });
}

std::optional<std::string> DatabaseList::flagOf(std::string_view serial) {
    return run([&](Session& s) {
        OdbcStatement first(s.connection, sql::flagOf(s.shape, s.dialect));
        first.execute({std::string(serial)});
        std::optional<std::string> flag;
        if (first.fetch()) flag = first.text(1).value_or("");
        first.close();
        s.connection.rollback();
        return flag;
    });
}

std::size_t DatabaseList::markFree(std::string_view serial) {
    return run([&](Session&) -> std::size_t {
        DatabaseClaim claim(*this, serial, DatabaseClaim::Take::Serial);
        if (claim.status() != SerialStatus::Free) return 0;
        claim.mark();
        return claim.rows();
    });
}

std::optional<std::size_t> DatabaseList::freeCount() {
    return run([](Session& s) -> std::optional<std::size_t> {
        // One statement, bounded like every other; it reads and locks nothing a station writes.
        OdbcStatement count(s.connection, sql::freeCount(s.shape, s.dialect));
        count.execute();
        std::size_t n = 0;
        if (count.fetch()) n = std::stoul(count.text(1).value_or("0"));
        count.close();
        s.connection.rollback();
        return n;
    });
}

SheetStats DatabaseList::stats() {
    return run([](Session& s) {
        OdbcStatement counts(s.connection, sql::stats(s.shape));
        counts.execute();
        SheetStats stats;
        if (counts.fetch()) {
            stats.rows = std::stoul(counts.text(1).value_or("0"));
            stats.free = std::stoul(counts.text(2).value_or("0"));
            stats.burned = std::stoul(counts.text(3).value_or("0"));
            stats.empty = std::stoul(counts.text(4).value_or("0"));
        }
        counts.close();
        s.connection.rollback();
        return stats;
    });
}

namespace {

// A row's flag as the table keeps it: burned is 1, an empty flag NULL, and a free one its own
// whole number where it is written as one (0, 2, -3), else 0. A text such as "01" is free in the
// workbook and must stay free here.
std::optional<std::string> importedFlag(const SerialRow& row) {
    if (row.state == FlagState::Burned) return "1";
    if (row.state == FlagState::Empty) return std::nullopt;
    const std::string_view digits = std::string_view(row.flag).substr(row.flag.starts_with('-') ? 1 : 0);
    const bool whole = !digits.empty() && digits.size() <= 9 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos &&
                       (digits.size() == 1 || digits[0] != '0') && row.flag != "-0";
    return whole ? row.flag : "0";
}

}  // namespace

std::size_t DatabaseList::importRows(const std::vector<SerialRow>& rows) {
    return run([&](Session& s) {
        std::optional<std::string> transaction;
        {  // the statements end before the commit, which may drop their connection
            OdbcStatement(s.connection, sql::lockTable(s.shape, s.dialect)).execute();
            OdbcStatement present(s.connection, sql::serialPresent(s.shape, s.dialect));
            std::vector<std::string> already;
            for (const SerialRow& row : rows) {
                present.execute({row.serial});
                if (present.fetch()) already.push_back(row.serial);
            }
            present.close();
            if (!already.empty()) {
                s.connection.rollback();
                std::string some;
                for (std::size_t i = 0; i < std::min<std::size_t>(already.size(), 5); ++i)
                    some += (i ? "、" : "") + already[i];
                if (already.size() > 5) some += "……";
                throw SerialListError(
                    texts::aboutDataSource(path_, texts::alreadyInTable(s.source.table, some, already.size())));
            }
            OdbcStatement insert(s.connection, sql::insertRow(s.shape));
            for (const SerialRow& row : rows) insert.execute({row.serial, importedFlag(row)});
            if (const std::string text = sql::transactionId(s.dialect); !text.empty()) {
                OdbcStatement id(s.connection, text);
                id.execute();
                if (id.fetch()) transaction = id.text(1);
                id.close();
            }
        }
        const Commit commit = this->commit(s, transaction);
        switch (commit.outcome) {
        case Outcome::Committed: break;
        case Outcome::RolledBack:
            throw SerialListError(texts::aboutDataSource(path_, texts::databaseFailed(commit.failure)));
        case Outcome::Unknown:
            throw SerialListError(texts::aboutDataSource(path_, texts::importUnknown(commit.failure)));
        }
        return rows.size();
    });
}

}  // namespace serials
