#include "workbook/xlsx/flagCell.h"

#include <algorithm>

#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

using serials::ValueKind;

enum class Written { Number, Text, AsColumn };
struct Rule {
    ValueKind held;
    Written written;
};
constexpr Rule kRules[] = {
    {ValueKind::Number, Written::Number}, {ValueKind::Text, Written::Text},      {ValueKind::Empty, Written::AsColumn},
    {ValueKind::Bool, Written::AsColumn}, {ValueKind::Error, Written::AsColumn},
};

// Attributes the old value's kind made: its type, and metadata that belonged to that value.
constexpr std::string_view kDropped[] = {"t", "cm", "vm"};

std::string element(std::string_view prefix, std::string_view name) {
    return prefix.empty() ? std::string(name) : std::string(prefix) + ":" + std::string(name);
}

void addAttribute(std::string& out, std::string_view name, std::string_view raw) {
    out += ' ';
    out += name;
    out += "=\"";
    // The raw value keeps its entities as they are; only a double quote is escaped, since it may
    // stand bare in a value first quoted with apostrophes.
    for (char c : raw) out += c == '"' ? std::string("&quot;") : std::string(1, c);
    out += '"';
}

}  // namespace

std::string columnName(std::uint32_t col) {
    std::string name;
    // Letters count from 1 and there is no zero digit, hence the n - 1: for col 27, n = 28 gives
    // B, then n = 1 puts A in front.
    for (std::uint32_t n = col + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string markedFlagCell(const SheetRow& row, const FlagColumn& column, std::string_view style) {
    const ValueKind held = row.flag ? row.flag->value.kind : ValueKind::Empty;
    const Written rule =
        std::find_if(std::begin(kRules), std::end(kRules), [&](const Rule& r) { return r.held == held; })->written;
    const bool text = rule == Written::Text || (rule == Written::AsColumn && column.texts);

    const std::string prefix = row.flag ? row.flag->prefix : row.rowPrefix;
    std::string attributes;
    if (row.flag) {
        forEachAttribute(row.flag->attributes, [&](std::string_view p, std::string_view name, std::string_view raw) {
            const bool dropped =
                p.empty() && std::find(std::begin(kDropped), std::end(kDropped), name) != std::end(kDropped);
            if (!dropped) addAttribute(attributes, p.empty() ? std::string(name) : element(p, name), raw);
        });
    } else {
        addAttribute(attributes, "r", columnName(column.col) + std::to_string(row.number));
        if (!style.empty()) addAttribute(attributes, "s", style);
    }
    const std::string c = element(prefix, "c"), v = element(prefix, "v");
    if (!text) return "<" + c + attributes + "><" + v + ">1</" + v + "></" + c + ">";
    if (column.sharedOne)
        return "<" + c + attributes + " t=\"s\"><" + v + ">" + std::to_string(*column.sharedOne) + "</" + v + "></" +
               c + ">";
    const std::string is = element(prefix, "is"), t = element(prefix, "t");
    return "<" + c + attributes + " t=\"inlineStr\"><" + is + "><" + t + ">1</" + t + "></" + is + "></" + c + ">";
}

}  // namespace xlsx
