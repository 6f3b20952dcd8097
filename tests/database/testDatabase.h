// The test server (started by scripts/with-database.sh or the test command) and fresh tables on
// it, each in a schema of its own so that tests never see each other's rows.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "database/odbcCalls.h"

namespace testdb {

inline std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

inline std::string connectionString(const std::string& password = env("BRASKLET_PG_PASSWORD")) {
    return "Driver={PostgreSQL Unicode};Server=" + env("BRASKLET_PG_HOST") + ";Port=" + env("BRASKLET_PG_PORT") +
           ";Database=" + env("BRASKLET_PG_DATABASE") + ";Uid=" + env("BRASKLET_PG_USER") + ";Pwd=" + password + ";";
}

// The text of a .dsn for the test server; `table` goes into [Brasklet] when not empty.
inline std::string dsnText(const std::string& table, const std::string& driver = "PostgreSQL Unicode",
                           const std::string& password = env("BRASKLET_PG_PASSWORD")) {
    std::string text = "[ODBC]\r\nDRIVER=" + driver + "\r\nSERVER=" + env("BRASKLET_PG_HOST") +
                       "\r\nPORT=" + env("BRASKLET_PG_PORT") + "\r\nDATABASE=" + env("BRASKLET_PG_DATABASE") +
                       "\r\nUID=" + env("BRASKLET_PG_USER") + "\r\nPWD=" + password + "\r\n";
    if (!table.empty()) text += "[Brasklet]\r\nTable=" + table + "\r\n";
    return text;
}

// A connection of the test's own, committing each statement.
class Admin {
public:
    Admin() : connection_(connectionString(), {}) {}
    void run(const std::string& sql) {
        serials::OdbcStatement(connection_, sql).execute();
        connection_.commit();
    }
    // The first column of every row, NULL as "NULL".
    std::vector<std::string> column(const std::string& sql) {
        serials::OdbcStatement select(connection_, sql);
        select.execute();
        std::vector<std::string> out;
        while (select.fetch()) out.push_back(select.text(1).value_or("NULL"));
        select.close();
        connection_.commit();
        return out;
    }
    serials::OdbcConnection& connection() { return connection_; }

private:
    serials::OdbcConnection connection_;
};

// A fresh schema named after the test; "schema.sheet1" is the table to use.
inline std::string freshSchema(Admin& admin, const std::string& name) {
    admin.run("DROP SCHEMA IF EXISTS " + name + " CASCADE");
    admin.run("CREATE SCHEMA " + name);
    return name;
}

}  // namespace testdb
