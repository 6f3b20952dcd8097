/*
 * Looks up the SQL dialect of a server in a constant table and quotes names for use in SQL. The
 * lookups return pointers into that table, valid for the whole run.
 */
#include "serials/sqlDialects.h"

namespace serials {
namespace {

constexpr SqlDialect kDialects[] = {
    {"PostgreSQL", " FOR UPDATE NOWAIT", " FOR UPDATE SKIP LOCKED", " LIMIT 1", " OFFSET 0", "CURRENT_TIMESTAMP",
     "LOCK TABLE %s IN SHARE ROW EXCLUSIVE MODE", "55P03", "42P01", "Protocol=7.4-1;CommLog=0;Debug=0"},
};

}  // namespace

const SqlDialect* dialectFor(std::string_view serverName) {
    for (const SqlDialect& d : kDialects)
        if (serverName == d.serverName) return &d;
    return nullptr;
}

// Searches within the driver's name, case-sensitively: "PostgreSQL Unicode" matches "PostgreSQL".
const SqlDialect* dialectForDriver(std::string_view driverName) {
    for (const SqlDialect& d : kDialects)
        if (driverName.find(d.serverName) != std::string_view::npos) return &d;
    return nullptr;
}

// Doubles inner quotes and splits at dots: a.b"c becomes "a"."b""c".
std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '.') {
            out += "\".\"";
            continue;
        }
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace serials
