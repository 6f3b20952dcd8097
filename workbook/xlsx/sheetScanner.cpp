#include "workbook/xlsx/sheetScanner.h"

#include <algorithm>
#include <charconv>

#include "workbook/xlsx/stringItem.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

using serials::CellValue;
using serials::ValueKind;
using Kind = XmlToken::Kind;

constexpr std::uint32_t kMaxRow = 1 << 20, kMaxCol = 1 << 14;

template <class Number>
std::optional<Number> parsed(std::string_view s) {
    Number n{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// A row number or a shared string's index: digits alone.
std::optional<std::uint32_t> index(std::string_view s) {
    if (s.empty() || s.size() > 9) return parsed<std::uint32_t>(s);  // nine digits cannot overflow
    std::uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}

// A cell reference "AB12" (or "$AB$12"): its column from 0, and its row number when written.
struct Reference {
    std::uint32_t col = 0;
    std::string_view row;
};
Reference reference(std::string_view r) {
    Reference out;
    std::size_t i = 0, letters = 0;
    std::uint32_t col = 0;
    for (; i < r.size(); ++i) {
        char c = r[i];
        if (c == '$') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        if (++letters > 3) break;
    }
    if (letters == 0 || letters > 3 || col > kMaxCol) failDamaged("单元格引用“" + std::string(r) + "”无效");
    out.col = col - 1;
    out.row = r.substr(i);
    if (out.row.starts_with('$')) out.row.remove_prefix(1);
    return out;
}

// A cell's content: the <v> text (decoded) and an <is>'s text, when there.
struct Content {
    std::optional<std::string_view> v;
    bool vPreserved = false;
    std::optional<std::string> inlineText;
};

void setNumber(CellValue& out, std::string_view text) {
    text = trimmedXml(text);
    if (text.empty()) return;
    if (text.starts_with('+')) text.remove_prefix(1);
    // Whole numbers of up to 15 digits are exact in a double: made without the general parse.
    if (text.size() <= 15 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        double whole = 0;
        for (char c : text) whole = whole * 10 + (c - '0');
        out.kind = ValueKind::Number;
        out.number = whole;
        return;
    }
    const auto n = parsed<double>(text);
    if (!n) failDamaged("单元格的数值“" + std::string(text.substr(0, 40)) + "”无效");
    out.kind = ValueKind::Number;
    out.number = *n;
}

void setText(CellValue& out, std::string_view text) {
    out.kind = ValueKind::Text;
    out.text.assign(text);
}

// Sets `out` (empty on entry) to the value the cell's type and content make.
void setValue(CellValue& out, std::string_view type, const Content& c, const SharedStrings& strings,
              std::optional<std::uint32_t>& shared) {
    if (type.empty() || type == "n") {
        if (c.v) setNumber(out, *c.v);
    } else if (type == "s") {
        if (!c.v || trimmedXml(*c.v).empty()) return;
        shared = index(trimmedXml(*c.v));
        if (!shared || *shared >= strings.size()) failDamaged("单元格引用了不存在的共享字符串");
        setText(out, strings.at(*shared));
    } else if (type == "inlineStr" || type == "str" || type == "d") {
        if (type == "inlineStr" && c.inlineText) {
            setText(out, *c.inlineText);
        } else if (c.v) {
            setText(out, cookedText(std::string(*c.v), c.vPreserved));
        }
    } else if (type == "b") {
        if (!c.v || trimmedXml(*c.v).empty()) return;
        const std::string_view b = trimmedXml(*c.v);
        if (b != "0" && b != "1" && b != "true" && b != "false") failDamaged("单元格的逻辑值无效");
        out.kind = ValueKind::Bool;
        out.number = (b == "1" || b == "true") ? 1.0 : 0.0;
    } else if (type == "e") {
        out.kind = ValueKind::Error;
    } else {
        failDamaged("单元格的类型“" + std::string(type.substr(0, 20)) + "”无效");
    }
}

// An opening <c> tag, as much of it as the scan needs.
struct CellTag {
    std::string_view prefix, attributes;  // attributes raw, as XmlToken gives them
    std::optional<std::string_view> r, t;
    bool selfClosed = false;
    std::uint64_t begin = 0, end = 0;
};

// The attributes of a <c> the scan needs, from one pass over them all.
void cellAttributes(std::string_view attributes, CellTag& out) {
    XmlAttribute a;
    for (std::size_t at = 0; nextAttribute(attributes, at, a);) {
        if (!a.prefix.empty()) continue;
        if (a.name == "r" && !out.r) out.r = a.raw;
        if (a.name == "t" && !out.t) out.t = a.raw;
    }
}

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The tag `<c ...>` (or `<p:c ...>`, or either self-closed) at the start of `v`, when its
// attributes are plain: names without a prefix, each after one space, values in double quotes
// without references or markup. It is read here at the cost of a look at each byte; any other
// tag (or one cut off at the end of `v`) is left to the general reader, which reads alike what
// this reads. `length`: the tag's bytes.
bool plainCellTag(std::string_view v, CellTag& out, std::size_t& length) {
    std::size_t i = 1;
    if (v.size() < 4 || v[0] != '<') return false;
    while (i < v.size() && isNameByte(v[i])) ++i;
    std::size_t nameEnd = i;
    if (i < v.size() && v[i] == ':') {
        if (i == 1) return false;
        out.prefix = v.substr(1, i - 1);
        const std::size_t local = ++i;
        while (i < v.size() && isNameByte(v[i])) ++i;
        if (v.substr(local, i - local) != "c") return false;
        nameEnd = i;
    } else if (v.substr(1, i - 1) == "c") {
        out.prefix = {};
    } else {
        return false;
    }
    for (;;) {
        if (i >= v.size()) return false;
        if (v[i] == '>' || v[i] == '/') {
            out.selfClosed = v[i] == '/';
            if (out.selfClosed && (i + 1 == v.size() || v[i + 1] != '>')) return false;
            out.attributes = v.substr(nameEnd, i - nameEnd);
            length = i + 1 + out.selfClosed;
            return true;
        }
        if (v[i++] != ' ') return false;
        if (i < v.size() && (v[i] == '>' || v[i] == '/')) continue;
        const std::size_t nameStart = i;
        while (i < v.size() && isNameByte(v[i])) ++i;
        if (i == nameStart || v.size() - i < 2 || v[i] != '=' || v[i + 1] != '"') return false;
        const std::string_view name = v.substr(nameStart, i - nameStart);
        const std::size_t valueStart = i += 2;
        for (; i < v.size() && v[i] != '"'; ++i) {
            if (v[i] == '&' || v[i] == '<' || v[i] == '>') return false;
        }
        if (i == v.size()) return false;
        const std::string_view value = v.substr(valueStart, i++ - valueStart);
        if (name == "r" && !out.r) out.r = value;
        if (name == "t" && !out.t) out.t = value;
    }
}

// Whether `v` starts with the row's end tag as writers write it (`</row>`, or with the row's
// prefix); `length`: its bytes. Any other shape goes the general way.
bool closesRow(std::string_view v, std::string_view prefix, std::size_t& length) {
    if (!v.starts_with("</")) return false;
    v.remove_prefix(2);
    if (!prefix.empty()) {
        if (!v.starts_with(prefix) || v.size() <= prefix.size() || v[prefix.size()] != ':') return false;
        v.remove_prefix(prefix.size() + 1);
    }
    if (!v.starts_with("row>")) return false;
    length = 2 + (prefix.empty() ? 0 : prefix.size() + 1) + 4;
    return true;
}

// The length of `<is><t>text</t></is></c>` (each tag with `prefix`, none with attributes, the text
// without markup) at the start of `v`, or 0. Such a cell's content is passed over at the cost of
// a few comparisons, where the general way would make a token of each tag.
std::size_t plainInlineString(std::string_view v, std::string_view prefix) {
    const auto tag = [&](std::size_t& at, bool closing, std::string_view name) {
        const std::string_view s = v.substr(at);
        const std::size_t length = 2 + closing + (prefix.empty() ? 0 : prefix.size() + 1) + name.size();
        if (s.size() < length || s[0] != '<' || (closing && s[1] != '/')) return false;
        std::string_view q = s.substr(1 + closing);
        if (!prefix.empty()) {
            if (!q.starts_with(prefix) || q[prefix.size()] != ':') return false;
            q.remove_prefix(prefix.size() + 1);
        }
        if (!q.starts_with(name) || q[name.size()] != '>') return false;
        at += length;
        return true;
    };
    std::size_t at = 0;
    if (!tag(at, false, "is") || !tag(at, false, "t")) return 0;
    at = v.find('<', at);
    if (at == std::string_view::npos) return 0;
    if (!tag(at, true, "t") || !tag(at, true, "is") || !tag(at, true, "c")) return 0;
    return at;
}

// Room enough for a <c> tag as writers write it; a longer one goes the general way.
constexpr std::size_t kCellTagRoom = 256;

// A cell kept from the row before, made ready for this row's.
void reset(ScannedCell& cell) {
    cell.value.kind = ValueKind::Empty;
    cell.value.number = 0;
    cell.value.text.clear();
    cell.shared.reset();
    cell.formula = false;
}

}  // namespace

void SheetScanner::watch(std::uint32_t serialCol, std::uint32_t flagCol) { watched_ = {serialCol, flagCol}; }

bool SheetScanner::findSheetData() {
    for (;;) {
        const XmlToken& t = xml_.next();
        if (t.kind == Kind::End) failDamaged("工作表中没有单元格数据（sheetData）");
        if (t.opens("sheetData")) {
            inData_ = true;
            return t.kind == Kind::Open;
        }
    }
}

bool SheetScanner::next(ScannedRow& row) {
    if (done_) return false;
    if (!inData_ && !findSheetData()) {
        done_ = true;
        return false;
    }
    for (;;) {
        const XmlToken& t = xml_.next();
        if (t.kind == Kind::End) failDamaged("XML 不完整");
        if (t.closes("sheetData")) {
            done_ = true;
            while (xml_.next().kind != Kind::End) {}  // the rest, for the part's size and CRC
            return false;
        }
        if (!t.opens("row")) {
            if (t.kind == Kind::Open) xml_.skipElement();
            continue;
        }
        const auto r = rawAttribute(t.attributes, "r");
        const auto number = r ? index(trimmedXml(*r)) : std::optional<std::uint32_t>(lastRow_ + 1);
        if (!number || *number == 0 || *number > kMaxRow) failDamaged("行号无效");
        if (*number <= lastRow_) failDamaged("行的顺序错乱（第 " + std::to_string(*number) + " 行）");
        lastRow_ = *number;
        row.number = *number;
        row.prefix.assign(t.prefix);
        row.flagPlace = t.end;
        if (t.kind == Kind::Open) {
            readCells(row, r.has_value());
        } else {
            row.cells.clear();
        }
        return true;
    }
}

// The row's cells are kept in `row.cells` from one row to the next, so that their texts keep their
// storage: a list is read without an allocation per cell.
void SheetScanner::readCells(ScannedRow& row, bool explicitNumber) {
    std::int64_t lastCol = -1;
    std::size_t used = 0;
    bool placed = false;
    for (;;) {
        CellTag tag;
        std::size_t length = 0;
        const std::string_view ahead = xml_.ahead(kCellTagRoom);
        if (closesRow(ahead, row.prefix, length)) {
            if (!placed) row.flagPlace = xml_.offset();
            xml_.take(length);
            row.cells.resize(used);
            return;
        }
        if (plainCellTag(ahead, tag, length)) {
            tag.begin = xml_.offset();
            xml_.take(length);
            tag.end = xml_.offset();
        } else {
            const XmlToken& t = xml_.next();
            if (t.kind == Kind::End) failDamaged("XML 不完整");
            if (t.closes("row")) {
                if (!placed) row.flagPlace = t.begin;
                row.cells.resize(used);
                return;
            }
            if (!t.opens("c")) {
                if (t.kind == Kind::Open) xml_.skipElement();
                continue;
            }
            cellAttributes(t.attributes, tag);
            tag.prefix = t.prefix;
            tag.attributes = t.attributes;
            tag.selfClosed = t.kind == Kind::SelfClosed;
            tag.begin = t.begin;
            tag.end = t.end;
        }
        std::uint32_t col = static_cast<std::uint32_t>(lastCol + 1);
        if (tag.r) {
            const Reference ref = reference(trimmedXml(*tag.r));
            if (explicitNumber && !ref.row.empty() && index(ref.row) != row.number)
                failDamaged("单元格引用“" + std::string(*tag.r) + "”不在第 " + std::to_string(row.number) + " 行");
            col = ref.col;
        }
        if (static_cast<std::int64_t>(col) <= lastCol || col >= kMaxCol)
            failDamaged("第 " + std::to_string(row.number) + " 行的单元格顺序错乱");
        lastCol = col;
        if (watched_ && !placed && col > watched_->second) {
            row.flagPlace = tag.begin;
            placed = true;
        }
        if (watched_ && col != watched_->first && col != watched_->second) {
            // A plain <v> or inline string passed over as the general way would, at the cost of a
            // few comparisons. (The prefix copied: reading on may move the bytes the tag's views
            // point into.)
            if (tag.selfClosed) continue;
            const std::string prefix(tag.prefix);
            if (const std::size_t skip = plainInlineString(xml_.ahead(kCellTagRoom), prefix)) {
                xml_.take(skip);
            } else if (!xml_.plainChild(prefix, "v", "c")) {
                xml_.skipElement();
            }
            continue;
        }
        if (used == row.cells.size()) row.cells.emplace_back();
        ScannedCell& cell = row.cells[used++];
        reset(cell);
        cell.col = col;
        cell.begin = tag.begin;
        cell.end = tag.end;
        cell.prefix.assign(tag.prefix);
        cell.attributes.assign(tag.attributes);
        if (!tag.t) {
            cell.type.clear();
        } else if (tag.t->find('&') == std::string_view::npos) {
            cell.type.assign(*tag.t);
        } else {
            cell.type = decodeXml(*tag.t, true);
        }
        readCell(cell, tag.selfClosed);
    }
}

void SheetScanner::readCell(ScannedCell& cell, bool selfClosed) {
    Content content;
    if (!selfClosed) {
        content.v = xml_.plainChild(cell.prefix, "v", "c");
        if (content.v) {
            cell.end = xml_.offset();
            selfClosed = true;
        }
    }
    std::string v;  // a <v> read the general way
    while (!selfClosed) {
        const XmlToken& t = xml_.next();
        if (t.kind == Kind::End) failDamaged("XML 不完整");
        if (t.closes("c")) {
            cell.end = t.end;
            break;
        }
        if (t.opens("f")) {
            cell.formula = true;
            if (t.kind == Kind::Open) xml_.skipElement();
        } else if (t.opens("v")) {
            content.vPreserved = rawAttribute(t.attributes, "xml:space") == "preserve";
            v = t.kind == Kind::Open ? readElementText(xml_) : std::string();
            content.v = v;
        } else if (t.opens("is")) {
            content.inlineText = t.kind == Kind::Open ? readStringItem(xml_) : std::string();
        } else if (t.kind == Kind::Open) {
            xml_.skipElement();
        }
    }
    setValue(cell.value, cell.type, content, strings_, cell.shared);
}

}  // namespace xlsx
