#include "database/tableShape.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "database/databaseTexts.h"
#include "serials/columnNames.h"
#include "serials/serialList.h"

namespace serials {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Whether a column of this type can hold the number 1, so that the flag rule can judge it.
bool holdsTheNumberOne(const OdbcColumn& c) {
    switch (c.type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return true;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return c.size == 0 || static_cast<long long>(c.size) - c.digits >= 1;
    default: return false;
    }
}

// The type a text parameter is cast to, to stand for a value of this column: the standard name
// of its kind. Texts need none.
std::string castFor(const OdbcColumn& c) {
    switch (c.type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return "INTEGER";
    case SQL_BIGINT: return "BIGINT";
    case SQL_NUMERIC:
    case SQL_DECIMAL: return "NUMERIC";
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    default: return "";
    }
}

}  // namespace

TableShape probeShape(OdbcConnection& connection, const SqlDialect& dialect, const std::string& table) {
    TableShape shape;
    shape.table = quotedName(table);
    std::vector<OdbcColumn> columns;
    try {
        OdbcStatement columnsOf(connection, "SELECT * FROM " + shape.table + " WHERE 1 = 0");
        columnsOf.execute();
        columns = columnsOf.columns();
    } catch (const OdbcFailure& f) {
        if (f.state() == dialect.noTableState) throw SerialListError(texts::noTable(table));
        throw;
    }
    const auto find = [&](auto&& matches) -> Column {
        const auto c = std::find_if(columns.begin(), columns.end(), matches);
        return c == columns.end() ? Column{} : Column{quotedName(c->name), castFor(*c)};
    };
    const auto named = [&](std::string_view name) {
        return find([name](const OdbcColumn& c) { return c.name == name; });
    };
    shape.serial = named(kSerialColumn);
    shape.flag = named(kFlagColumn);
    for (const auto& [column, name] : {std::pair{&shape.serial, kSerialColumn}, std::pair{&shape.flag, kFlagColumn}})
        if (!*column) throw SerialListError(texts::noTableColumn(table, name));
    if (!holdsTheNumberOne(
            *std::find_if(columns.begin(), columns.end(), [](const OdbcColumn& c) { return c.name == kFlagColumn; })))
        throw SerialListError(texts::flagNotNumber);
    shape.time = named(kTimeColumn);
    shape.station = named(kStationColumn);

    const std::vector<std::string> key = connection.primaryKey(table);
    const Column id = find([](const OdbcColumn& c) { return sameName(c.name, "id"); });
    if (key.size() == 1) shape.key = named(key[0]);
    if (!shape.key) shape.key = id;
    shape.order = key.size() == 1 && key[0] != kSerialColumn ? shape.key.name : id ? id.name : shape.serial.name;
    connection.rollback();
    return shape;
}

}  // namespace serials
