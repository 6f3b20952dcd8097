// The few ODBC calls the database list makes, with the handles owned and every failure turned
// into OdbcFailure carrying the driver's diagnostics, cleaned of the password. Wide-character
// calls throughout: the column names and the serials are Chinese and other non-ASCII text.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace serials {

class OdbcFailure : public std::runtime_error {
public:
    OdbcFailure(std::string state, const std::string& message)
        : std::runtime_error(message), state_(std::move(state)) {}
    const std::string& state() const { return state_; }  // the first diagnostic's SQLSTATE

private:
    std::string state_;
};

struct OdbcHandle {
    SQLSMALLINT type = 0;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
};

// One connection, in manual-commit mode: every statement joins the open transaction.
class OdbcConnection {
public:
    OdbcConnection(const std::string& connectionString, std::vector<std::string> secrets);
    ~OdbcConnection();
    std::string serverName();
    void commit();
    void rollback() noexcept;
    // Whether the driver knows the connection to be gone. A driver that loses its connection
    // in a call that reports nothing (freeing a statement) then takes a COMMIT for a transaction
    // no longer open and answers it with success: so a COMMIT's success counts only on a
    // connection still there.
    bool lost() noexcept;
    SQLHANDLE handle() const { return dbc_.handle; }
    // The columns of the table's primary key, in key order; empty when it has none.
    std::vector<std::string> primaryKey(std::string_view table);
    // Throws OdbcFailure from the handle's diagnostics when `result` is a failure.
    void check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle) const;

private:
    std::vector<std::string> secrets_;
    OdbcHandle env_;
    OdbcHandle dbc_;
    bool connected_ = false;
};

// A column of a result, as the driver describes it.
struct OdbcColumn {
    std::string name;
    SQLSMALLINT type = 0;    // SQL_INTEGER, SQL_NUMERIC, SQL_WVARCHAR, …
    SQLULEN size = 0;        // for SQL_NUMERIC and SQL_DECIMAL: the precision
    SQLSMALLINT digits = 0;  // for SQL_NUMERIC and SQL_DECIMAL: the scale
};

// Replaces each stand-alone occurrence of a secret in `message` with "***": where the secret
// stands as a value, not where its text happens to lie inside a longer word.
std::string maskSecrets(std::string message, const std::vector<std::string>& secrets);

// A prepared statement whose parameters are texts.
class OdbcStatement {
public:
    OdbcStatement(OdbcConnection& connection, std::string_view sql);
    // Runs with these parameters (texts, or nullopt for NULL); a previous result is closed first.
    void execute(const std::vector<std::optional<std::string>>& parameters = {});
    bool fetch();
    std::optional<std::string> text(int column);  // nullopt: NULL
    std::vector<OdbcColumn> columns();
    std::size_t rowsChanged();
    void close();

private:
    OdbcConnection& connection_;
    OdbcHandle stmt_;
    std::vector<std::u16string> values_;
    std::vector<SQLLEN> lengths_;
};

}  // namespace serials
