// The database kind of serial list: a table reached through an ODBC data source file (.dsn),
// laid out like the workbook's sheet1: 序列号 (text) and 标志 (integer, 1 = burned), and, when
// present, 烧录时间 and 工位, filled when a serial is marked. Rows are taken in the table's key
// order (its primary key, else a column named id, else the serial's order).
//
// A claim locks the serial's rows without waiting and judges them by value (the flag = 1 is
// burned); its mark updates them and commits before the phone is written, and a refused write
// puts back what the rows held. The first free serial leaves out rows another station holds, so
// parallel stations are offered different serials. Every statement's waits are bounded (the
// .dsn's LockTimeout= and StatementTimeout=): past them the list is busy, nothing changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serials/serialList.h"
#include "serials/serialRows.h"

namespace serials {

class DatabaseList : public SerialList {
public:
    explicit DatabaseList(std::string dataSourcePath);
    ~DatabaseList() override;
    const std::string& Path() const { return path_; }

    std::optional<std::string> nextFree() override;
    std::unique_ptr<SerialClaim> claim(std::string_view serial) override;

    // Takes the first free serial and holds it: for stations that write whatever comes next
    // without offering it first. nullptr when there is none; `serial` is the one held.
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
    Session& session();
    void drop() noexcept;  // after a failure the next call connects afresh
    template <typename Step>
    auto run(Step step);

    std::string path_;
    std::unique_ptr<Session> session_;
};

}  // namespace serials
