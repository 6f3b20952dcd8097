/*
 * Turns the bytes of a data source file into a DataSourceFile and builds the ODBC connection
 * string from it. readDataSourceFile loads the bytes and passes them to parseDataSourceFile, which
 * decodes them to UTF-8, walks the lines section by section and checks the driver once the last
 * line is read. Keys are stored as spelled and lowered only for comparing. connectionString() and
 * secrets() both quote through connectionValue, so the password to be masked has the same form as
 * the one sent.
 */
#include "database/dsnFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/utf16.h"
#include "database/databaseTexts.h"
#include "serials/serialList.h"

namespace serials {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII UTF-8 are where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The result is a view into `text`, so it may not outlive it; a text of blanks alone gives an
// empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// UTF-16LE (the administrator's "Unicode" files) to UTF-8.
std::string fromUtf16(std::string_view bytes) {
    std::u16string units;
    // The low byte comes first: 2D 4E gives 0x4E2D. An odd byte at the end is dropped, as i + 1
    // must still be in range.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return toUtf8(units);
}

// The byte order mark has to go: left in place, it would stand before the '[' of the first line
// and that section header would not be recognised.
std::string decoded(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
}

// Keys that name a data source rather than describe one: they would send the driver manager
// looking for files again.
bool namesADataSource(std::string_view key) {
    const std::string k = lower(key);
    return k == "dsn" || k == "filedsn" || k == "savefile";
}

// Whether `value` is one braced value as ODBC quotes it: every inner closing brace doubled.
bool bracedAlready(std::string_view value) {
    if (value.size() < 2 || !value.starts_with('{') || !value.ends_with('}')) return false;
    const std::string_view inner = value.substr(1, value.size() - 2);
    // A doubled brace is skipped as a pair, so {a}}b} passes, while {a}b} fails and is quoted
    // afresh as a plain value.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '}') continue;
        if (i + 1 == inner.size() || inner[i + 1] != '}') return false;
        ++i;
    }
    return true;
}

// A value that is already braced is passed through, as quoting it again would make the braces part
// of the value. Otherwise a;b} becomes {a;b}}}: the inner brace doubled, then the closing one. A
// space is enough to call for braces.
std::string connectionValue(std::string_view value) {
    if (bracedAlready(value)) return std::string(value);
    if (value.find_first_of(";{}= ") == std::string_view::npos) return std::string(value);
    std::string out = "{";
    for (const char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// A bound in seconds ("3", "0.5"), in milliseconds; nullopt when it is no such number.
std::optional<int> milliseconds(std::string_view seconds) {
    double value = 0;
    const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    // The whole text has to be the number, so "3s" is refused. The range is written as a negated
    // "inside" test because a NaN, which from_chars accepts, fails every comparison and so is
    // refused too.
    if (error != std::errc() || end != seconds.data() + seconds.size() || !(value >= 0.001 && value <= 3600))
        return std::nullopt;
    // Adding 0.5 rounds to the nearest millisecond: "0.5" gives 500.5, cut to 500. The range above
    // keeps the result between 1 and 3600000, which fits an int and is never 0.
    return static_cast<int>(value * 1000 + 0.5);
}

// A driver's name: what stands in the braces of DRIVER={…}, never a connection string.
bool isDriverName(std::string_view driver) {
    // Only one outer pair of braces is taken off, so {Name} and Name both pass, and a brace left
    // inside is refused.
    if (driver.starts_with('{') && driver.ends_with('}')) driver = driver.substr(1, driver.size() - 2);
    return !driver.empty() && driver.find_first_of(";{}=") == std::string_view::npos;
}

}  // namespace

// The first of several equal keys wins. An absent key and one with an empty value look the same to
// the caller.
std::string DataSourceFile::value(std::string_view key) const {
    const std::string wanted = lower(key);
    for (const auto& [k, v] : odbc)
        if (lower(k) == wanted) return v;
    return {};
}

std::string DataSourceFile::connectionString() const {
    std::string out;
    for (const auto& [key, value] : odbc) {
        if (namesADataSource(key)) continue;
        out += key + "=" + connectionValue(value) + ";";
    }
    // The message carries the limit and the path but not the string itself, which holds the
    // password.
    if (out.size() > kMaxConnectionString)
        throw SerialListError(texts::aboutDataSource(path, texts::connectionTooLong(kMaxConnectionString)));
    return out;
}

std::vector<std::string> DataSourceFile::secrets() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : odbc) {
        const std::string k = lower(key);
        if ((k != "pwd" && k != "password") || value.empty()) continue;
        out.push_back(value);
        // As the connection string carries it, which a driver may repeat.
        if (const std::string braced = connectionValue(value); braced != value) out.push_back(braced);
    }
    return out;
}

// The length is tested first: for a shorter path, size() - 4 would wrap around and substr would
// throw.
bool isDataSourceFile(std::string_view path) {
    return path.size() >= 4 && lower(path.substr(path.size() - 4)) == ".dsn";
}

DataSourceFile parseDataSourceFile(std::string_view bytes, const std::string& path) {
    DataSourceFile file;
    file.path = path;
    const std::string text = decoded(bytes);
    std::string section;
    bool sawOdbc = false;
    std::size_t start = 0;
    // A last line without a newline ends at text.size(), which moves `start` one past it and ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with(';') || line.starts_with('#')) continue;
        if (line.starts_with('[') && line.ends_with(']')) {
            // Keys above the first header belong to the empty section name and are ignored, as are
            // those of unknown sections.
            section = lower(trim(line.substr(1, line.size() - 2)));
            sawOdbc = sawOdbc || section == "odbc";
            continue;
        }
        // Only the first '=' splits the line, so PWD=a=b keeps the value a=b.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(trim(line.substr(0, eq)));
        const std::string value(trim(line.substr(eq + 1)));
        if (section == "odbc") file.odbc.emplace_back(key, value);
        // An empty value here leaves the field's default, whereas an [ODBC] key is kept even when
        // empty.
        if (section != "brasklet" || value.empty()) continue;
        const std::string name = lower(key);
        if (name == "table") file.table = value;
        // Each name is paired with a pointer to its field in `file`, so another bound needs only
        // another pair, its name in lower case to match `name`.
        for (const auto& [boundKey, bound] :
             {std::pair{"locktimeout", &file.lockTimeoutMs}, std::pair{"statementtimeout", &file.statementTimeoutMs}}) {
            if (name != boundKey) continue;
            const auto ms = milliseconds(value);
            if (!ms) throw SerialListError(texts::aboutDataSource(path, texts::badBound(key, value)));
            *bound = *ms;
        }
    }
    // These checks wait for the end of the file because sections and keys may come in any order. A
    // header without keys under it passes this one and fails the next with the driver message.
    if (!sawOdbc) throw SerialListError(texts::aboutDataSource(path, texts::noOdbcSection));
    if (file.value("driver").empty()) throw SerialListError(texts::aboutDataSource(path, texts::noDriver));
    // A whole connection string here would carry keys past the braces, and the password with them.
    if (!isDriverName(file.value("driver"))) throw SerialListError(texts::aboutDataSource(path, texts::driverNotAName));
    return file;
}

DataSourceFile readDataSourceFile(const std::string& path) {
    // Going through u8string tells the path class that the bytes are UTF-8; on Windows a plain
    // std::string would be read in the ANSI code page and a Chinese path would miss its file.
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::error_code error;
    // The error_code overload returns false where the other would throw a filesystem error, so the
    // caller sees only SerialListError. A directory counts as missing too.
    if (!std::filesystem::is_regular_file(p, error))
        throw SerialListError(texts::aboutDataSource(path, texts::dataSourceMissing));
    // Binary mode matters for UTF-16 on Windows, where text mode would change bytes that look like
    // line ends.
    std::ifstream in(p, std::ios::binary);
    if (!in) throw SerialListError(texts::aboutDataSource(path, texts::dataSourceNoAccess));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseDataSourceFile(bytes, path);
}

}  // namespace serials
