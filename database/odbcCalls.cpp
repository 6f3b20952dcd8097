#include "database/odbcCalls.h"

#include <algorithm>
#include <cctype>

#include "common/utf16.h"
#include "database/odbcLibrary.h"

namespace serials {
namespace {

// The pointer goes stale when the string is resized or reallocated, so take it only once the
// string has its final size.
SQLWCHAR* wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Every diagnostic of a handle, messages joined; the password never comes out.
OdbcFailure diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::vector<std::string>& secrets) {
    std::string state, message;
    for (SQLSMALLINT record = 1;; ++record) {
        std::u16string code(6, u'\0'), text(1024, u'\0');
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = odbc::calls().SQLGetDiagRecW(type, handle, record, wide(code), &native, wide(text),
                                                         static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(r)) break;
        text.resize(std::min<std::size_t>(length, text.size() - 1));
        code.resize(5);
        if (state.empty()) state = toUtf8(code);
        if (!message.empty()) message += "; ";
        message += toUtf8(text);
    }
    message = maskSecrets(std::move(message), secrets);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "ODBC";
    return OdbcFailure(state, message);
}

// The character of UTF-8 `text` that starts at `at`, or ends just before it (`before`).
char32_t characterAt(std::string_view text, std::size_t at, bool before) {
    if (before) {
        if (at == 0) return 0;
        // Continuation bytes have the form 10xxxxxx, so stepping back over them lands on the
        // character's lead byte. At either end of the text the result is 0, which wordCharacter
        // takes for no word character.
        do --at;
        while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    } else if (at >= text.size()) {
        return 0;
    }
    const auto b = static_cast<unsigned char>(text[at]);
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // The mask leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int i = 1; i < length && at + i < text.size(); ++i)
        c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// A letter or digit: what goes on a word. Quotes, brackets, punctuation and spaces of any script
// end one.
bool wordCharacter(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '_';
    // The two values left out of the Latin range are the multiplication and division signs. The
    // last row takes the full-width digits and letters.
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||  // Latin letters
           (c >= 0x370 && c <= 0x52F) ||                           // Greek, Cyrillic
           (c >= 0x3040 && c <= 0x30FF) ||                         // kana
           (c >= 0x3400 && c <= 0x9FFF) ||                         // CJK ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||                         // Hangul
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

}  // namespace

std::string maskSecrets(std::string message, const std::vector<std::string>& secrets) {
    // Longest first, because the braced form can contain the plain one: with a;b masked first,
    // {a;b} would become {***} and its own entry would find nothing.
    std::vector<std::string> longestFirst(secrets);
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : longestFirst) {
        if (secret.empty()) continue;
        // An edge is tested only where the secret itself has a word character there. So abc is
        // left alone inside abcd but masked in 'abc', while a secret ending in '!' is masked
        // whatever follows it.
        const bool wordAtStart = wordCharacter(characterAt(secret, 0, false));
        const bool wordAtEnd = wordCharacter(characterAt(secret, secret.size(), true));
        for (std::size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at)) {
            const std::size_t end = at + secret.size();
            // A secret that begins or ends with a letter or digit stands alone only where the
            // message does not go on with one there.
            if ((wordAtStart && wordCharacter(characterAt(message, at, true))) ||
                (wordAtEnd && wordCharacter(characterAt(message, end, false)))) {
                // One byte on, not the whole length, so that an occurrence overlapping this one is
                // still found.
                ++at;
                continue;
            }
            message.replace(at, secret.size(), "***");
            // The search goes on behind the stars; otherwise a secret of "*" would be found in its
            // own replacement without end.
            at += 3;
        }
    }
    return message;
}

OdbcHandle::OdbcHandle(SQLSMALLINT t, SQLHANDLE parent) : type(t) {
    if (!SQL_SUCCEEDED(odbc::calls().SQLAllocHandle(type, parent, &handle))) {
        handle = SQL_NULL_HANDLE;
        throw OdbcFailure("HY001", "ODBC");
    }
}

OdbcHandle::~OdbcHandle() {
    if (handle != SQL_NULL_HANDLE) odbc::calls().SQLFreeHandle(type, handle);
}

OdbcConnection::OdbcConnection(const std::string& connectionString, std::vector<std::string> secrets)
    : secrets_(std::move(secrets)),
      env_(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
      dbc_((odbc::calls().SQLSetEnvAttr(env_.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                                        0),
            SQL_HANDLE_DBC),
           env_.handle) {
    odbc::calls().SQLSetConnectAttrW(dbc_.handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    std::u16string text = toUtf16(connectionString);
    std::u16string out(1024, u'\0');
    SQLSMALLINT outLength = 0;
    check(odbc::calls().SQLDriverConnectW(dbc_.handle, nullptr, wide(text), static_cast<SQLSMALLINT>(text.size()),
                                          wide(out), static_cast<SQLSMALLINT>(out.size()), &outLength,
                                          SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_.handle);
    connected_ = true;
    check(odbc::calls().SQLSetConnectAttrW(dbc_.handle, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, dbc_.handle);
}

OdbcConnection::~OdbcConnection() {
    if (!connected_) return;
    rollback();
    odbc::calls().SQLDisconnect(dbc_.handle);
}

std::string OdbcConnection::serverName() {
    std::u16string name(128, u'\0');
    SQLSMALLINT length = 0;
    check(odbc::calls().SQLGetInfoW(dbc_.handle, SQL_DBMS_NAME, wide(name), static_cast<SQLSMALLINT>(name.size() * 2),
                                    &length),
          SQL_HANDLE_DBC, dbc_.handle);
    name.resize(std::min<std::size_t>(length / 2, name.size()));
    return toUtf8(name);
}

std::vector<std::string> OdbcConnection::primaryKey(std::string_view table) {
    OdbcHandle stmt(SQL_HANDLE_STMT, dbc_.handle);
    const auto dot = table.rfind('.');
    std::u16string schema = dot == std::string_view::npos ? u"" : toUtf16(table.substr(0, dot));
    std::u16string name = toUtf16(dot == std::string_view::npos ? table : table.substr(dot + 1));
    check(odbc::calls().SQLPrimaryKeysW(stmt.handle, nullptr, 0, schema.empty() ? nullptr : wide(schema),
                                        static_cast<SQLSMALLINT>(schema.size()), wide(name),
                                        static_cast<SQLSMALLINT>(name.size())),
          SQL_HANDLE_STMT, stmt.handle);
    std::vector<std::string> columns;
    while (SQL_SUCCEEDED(odbc::calls().SQLFetch(stmt.handle))) {
        std::u16string column(256, u'\0');
        SQLLEN length = 0;
        odbc::calls().SQLGetData(stmt.handle, 4, SQL_C_WCHAR, wide(column), static_cast<SQLLEN>(column.size() * 2),
                                 &length);
        if (length > 0) column.resize(std::min<std::size_t>(static_cast<std::size_t>(length) / 2, column.size() - 1));
        columns.push_back(toUtf8(column));
    }
    return columns;
}

void OdbcConnection::commit() {
    check(odbc::calls().SQLEndTran(SQL_HANDLE_DBC, dbc_.handle, SQL_COMMIT), SQL_HANDLE_DBC, dbc_.handle);
}

void OdbcConnection::rollback() noexcept { odbc::calls().SQLEndTran(SQL_HANDLE_DBC, dbc_.handle, SQL_ROLLBACK); }

bool OdbcConnection::lost() noexcept {
    SQLUINTEGER dead = SQL_CD_TRUE;
    const SQLRETURN r = odbc::calls().SQLGetConnectAttrW(dbc_.handle, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return !SQL_SUCCEEDED(r) || dead == SQL_CD_TRUE;
}

void OdbcConnection::check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle) const {
    // SQL_NO_DATA passes because it is no error: an UPDATE or DELETE that matches no row may
    // return it. A caller that needs to know has to test for it beforehand, as fetch() does.
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) throw diagnostics(type, handle, secrets_);
}

OdbcStatement::OdbcStatement(OdbcConnection& connection, std::string_view sql)
    : connection_(connection), stmt_(SQL_HANDLE_STMT, connection.handle()) {
    std::u16string text = toUtf16(sql);
    connection_.check(odbc::calls().SQLPrepareW(stmt_.handle, wide(text), static_cast<SQLINTEGER>(text.size())),
                      SQL_HANDLE_STMT, stmt_.handle);
}

void OdbcStatement::execute(const std::vector<std::optional<std::string>>& parameters) {
    close();
    values_.assign(parameters.size(), {});
    lengths_.assign(parameters.size(), 0);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const bool null = !parameters[i];
        values_[i] = null ? std::u16string() : toUtf16(*parameters[i]);
        values_[i].reserve(values_[i].size() + 1);
        lengths_[i] = null ? SQL_NULL_DATA : static_cast<SQLLEN>(values_[i].size() * sizeof(char16_t));
        const SQLULEN size = std::max<SQLULEN>(values_[i].size(), 1);
        connection_.check(
            odbc::calls().SQLBindParameter(stmt_.handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                           SQL_WVARCHAR, size, 0, wide(values_[i]),
                                           static_cast<SQLLEN>(values_[i].size() * sizeof(char16_t)), &lengths_[i]),
            SQL_HANDLE_STMT, stmt_.handle);
    }
    connection_.check(odbc::calls().SQLExecute(stmt_.handle), SQL_HANDLE_STMT, stmt_.handle);
}

bool OdbcStatement::fetch() {
    const SQLRETURN r = odbc::calls().SQLFetch(stmt_.handle);
    if (r == SQL_NO_DATA) return false;
    connection_.check(r, SQL_HANDLE_STMT, stmt_.handle);
    return true;
}

std::optional<std::string> OdbcStatement::text(int column) {
    std::u16string value;
    for (;;) {
        std::u16string chunk(512, u'\0');
        SQLLEN length = 0;
        const SQLRETURN r =
            odbc::calls().SQLGetData(stmt_.handle, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR, wide(chunk),
                                     static_cast<SQLLEN>(chunk.size() * sizeof(char16_t)), &length);
        if (r == SQL_NO_DATA) break;
        connection_.check(r, SQL_HANDLE_STMT, stmt_.handle);
        if (length == SQL_NULL_DATA) return std::nullopt;
        const std::size_t got = (length == SQL_NO_TOTAL || static_cast<std::size_t>(length) >= chunk.size() * 2)
                                    ? chunk.size() - 1
                                    : static_cast<std::size_t>(length) / 2;
        value.append(chunk.data(), got);
        if (r == SQL_SUCCESS) break;
    }
    return toUtf8(value);
}

std::vector<OdbcColumn> OdbcStatement::columns() {
    SQLSMALLINT count = 0;
    connection_.check(odbc::calls().SQLNumResultCols(stmt_.handle, &count), SQL_HANDLE_STMT, stmt_.handle);
    std::vector<OdbcColumn> columns;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        OdbcColumn column;
        std::u16string name(256, u'\0');
        SQLSMALLINT length = 0, nullable = 0;
        connection_.check(odbc::calls().SQLDescribeColW(stmt_.handle, static_cast<SQLUSMALLINT>(i), wide(name),
                                                        static_cast<SQLSMALLINT>(name.size()), &length, &column.type,
                                                        &column.size, &column.digits, &nullable),
                          SQL_HANDLE_STMT, stmt_.handle);
        name.resize(std::min<std::size_t>(length, name.size() - 1));
        column.name = toUtf8(name);
        columns.push_back(std::move(column));
    }
    return columns;
}

std::size_t OdbcStatement::rowsChanged() {
    SQLLEN rows = 0;
    connection_.check(odbc::calls().SQLRowCount(stmt_.handle, &rows), SQL_HANDLE_STMT, stmt_.handle);
    return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

void OdbcStatement::close() { odbc::calls().SQLFreeStmt(stmt_.handle, SQL_CLOSE); }

}  // namespace serials
