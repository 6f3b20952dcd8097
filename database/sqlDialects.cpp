#include "database/sqlDialects.h"

namespace serials {
namespace {

constexpr SqlDialect kDialects[] = {
    {"PostgreSQL", " FOR UPDATE NOWAIT", " FOR UPDATE SKIP LOCKED", " LIMIT 1", " OFFSET 0", "CURRENT_TIMESTAMP",
     "LOCK TABLE %s IN SHARE ROW EXCLUSIVE MODE", "CAST(%s AS text)", "55P03", "57014", "42P01",
     "SELECT set_config('lock_timeout', ?, false), set_config('statement_timeout', ?, false)",
     "Protocol=7.4-1;CommLog=0;Debug=0", "CAST(xmin AS text)", "CAST(txid_current() AS text)",
     "CAST(pg_postmaster_start_time() AS text)",
     "SELECT CASE txid_status(CAST(? AS bigint)) WHEN 'committed' THEN 1 WHEN 'aborted' THEN 0 END", true},
};

}  // namespace

const SqlDialect* dialectFor(std::string_view serverName) {
    for (const SqlDialect& d : kDialects)
        if (serverName == d.serverName) return &d;
    return nullptr;
}

const SqlDialect* dialectForDriver(std::string_view driverName) {
    // A case-sensitive substring is enough here: "PostgreSQL Unicode" finds the PostgreSQL row,
    // while dialectFor needs the exact name.
    for (const SqlDialect& d : kDialects)
        if (driverName.find(d.serverName) != std::string_view::npos) return &d;
    return nullptr;
}

std::string filled(std::string_view pattern, std::string_view value) {
    std::string out(pattern);
    const auto at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, value);
}

std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        // A dot ends one quoted part and starts the next: a.b becomes "a"."b".
        if (c == '.') {
            out += "\".\"";
            continue;
        }
        out += c;
        // An inner quote is doubled, so it cannot end the identifier early.
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace serials
