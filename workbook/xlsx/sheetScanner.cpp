#include "workbook/xlsx/sheetScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "workbook/xlsx/stringItem.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

using serials::CellValue;
using serials::ValueKind;
using Kind = XmlToken::Kind;

// The format's limits: 1048576 rows and 16384 columns, the last of them XFD.
constexpr std::uint32_t kMaxRow = 1 << 20, kMaxCol = 1 << 14;

template <class Number>
std::optional<Number> parsed(std::string_view s) {
    Number n{};
    // from_chars ignores the locale and stops at the first character it cannot use, so the end is
    // compared too: "12x" is refused, as is a number out of range.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// The bytes of `v` from `from` to `to`, which lie within it: without substr's check, which keeps
// it out of line.
[[gnu::always_inline]] inline std::string_view piece(std::string_view v, std::size_t from, std::size_t to) {
    return std::string_view(v.data() + from, to - from);
}

// Whether two short names are the same, byte by byte: a call to compare them would cost more than
// the comparing.
[[gnu::always_inline]] inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// `s` set to `v`; in place when they are of a size, as a row's cells mostly are from one row to the
// next (the same prefix, the same type, attributes of the same length), without the general copy.
void keep(std::string& s, std::string_view v) {
    if (s.size() != v.size()) {
        s.assign(v);
    } else if (!v.empty()) {
        std::memcpy(s.data(), v.data(), v.size());
    }
}

// A row number or a shared string's index: digits alone; kNoIndex for anything else. (A plain
// number rather than an optional: this runs for every cell, and the optional's flag came back
// through memory.)
constexpr std::uint64_t kNoIndex = ~std::uint64_t{0};
std::uint64_t decimalIndex(std::string_view s) {
    if (s.empty() || s.size() > 9) return parsed<std::uint32_t>(s).value_or(kNoIndex);  // nine digits cannot overflow
    std::uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return kNoIndex;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}
std::optional<std::uint32_t> index(std::string_view s) {
    const std::uint64_t n = decimalIndex(s);
    if (n == kNoIndex) return std::nullopt;
    return static_cast<std::uint32_t>(n);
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
    out.row = piece(r, i, r.size());
    if (out.row.starts_with('$')) out.row.remove_prefix(1);
    return out;
}

// A cell's content: the <v> text (decoded) and an <is>'s text, when there.
struct Content {
    // A view, not a copy: read the general way, it points into a local string of readCell and must
    // not outlive that call.
    std::optional<std::string_view> v;
    bool vPreserved = false;
    std::optional<std::string> inlineText;
};

void setNumber(CellValue& out, std::string_view text) {
    if (text.empty() || isXmlBlank(text.front()) || isXmlBlank(text.back())) text = trimmedXml(text);
    if (text.empty()) return;
    if (text.starts_with('+')) text.remove_prefix(1);
    // Whole numbers of up to 15 digits are exact in a double: made without the general parse, and
    // summed as an integer converted once (a chain of floating multiplies and adds, one a digit,
    // stalled the scan at every number cell).
    if (text.size() <= 15 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t whole = 0;
        for (char c : text) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        out.kind = ValueKind::Number;
        out.number = static_cast<double>(whole);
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
    if (type.empty() || sameBytes(type, "n")) {
        if (c.v) setNumber(out, *c.v);
    } else if (sameBytes(type, "s")) {
        if (!c.v || trimmedXml(*c.v).empty()) return;
        shared = index(trimmedXml(*c.v));
        if (!shared || *shared >= strings.size()) failDamaged("单元格引用了不存在的共享字符串");
        setText(out, strings.at(*shared));
    } else if (sameBytes(type, "inlineStr") || sameBytes(type, "str") || sameBytes(type, "d")) {
        if (sameBytes(type, "inlineStr") && c.inlineText) {
            setText(out, *c.inlineText);
        } else if (c.v) {
            setText(out, cookedText(std::string(*c.v), c.vPreserved));
        }
    } else if (sameBytes(type, "b")) {
        if (!c.v || trimmedXml(*c.v).empty()) return;
        const std::string_view b = trimmedXml(*c.v);
        if (b != "0" && b != "1" && b != "true" && b != "false") failDamaged("单元格的逻辑值无效");
        out.kind = ValueKind::Bool;
        out.number = (b == "1" || b == "true") ? 1.0 : 0.0;
    } else if (sameBytes(type, "e")) {
        out.kind = ValueKind::Error;
    } else {
        failDamaged("单元格的类型“" + std::string(type.substr(0, 20)) + "”无效");
    }
}

// An opening <c> tag, as much of it as the scan needs.
// Every field is set by whoever reads the tag, the general way or by its shape; none is set here,
// so that making one costs nothing (cleared whole, it cost more than reading a cell).
struct CellTag {
    std::string_view prefix, attributes;  // attributes raw, as XmlToken gives them
    std::optional<std::string_view> r, t;
    bool selfClosed;
    std::uint64_t begin, end;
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

// The bytes of a name as the plain shapes below take them (the rest go the general way), by table.
struct NameBytes {
    bool is[256] = {};
    constexpr NameBytes() {
        for (int c = 0; c < 256; ++c)
            is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    }
};
constexpr NameBytes kNameBytes;
inline bool isNameByte(char c) { return kNameBytes.is[static_cast<unsigned char>(c)]; }

// The name bytes from `at` on, `at` moved past them.
[[gnu::always_inline]] inline std::string_view nameAt(std::string_view v, std::size_t& at) {
    const std::size_t start = at;
    while (at < v.size() && isNameByte(v[at])) ++at;
    return piece(v, start, at);
}

// Whether the tag `<prefix:name>` (or `</prefix:name>`, or without a prefix when it is empty)
// stands at `at` in `v`; moves past it.
[[gnu::always_inline]] inline bool plainTagAt(std::string_view v, std::size_t& at, std::string_view prefix,
                                              std::string_view name, bool closing) {
    std::size_t i = at;
    if (i == v.size() || v[i++] != '<') return false;
    if (closing && (i == v.size() || v[i++] != '/')) return false;
    if (!prefix.empty()) {
        if (v.size() - i <= prefix.size() || v.compare(i, prefix.size(), prefix) != 0 || v[i + prefix.size()] != ':')
            return false;
        i += prefix.size() + 1;
    }
    for (char c : name) {
        if (i == v.size() || v[i++] != c) return false;
    }
    if (i == v.size() || v[i++] != '>') return false;
    at = i;
    return true;
}

// The opening tag of the element `local` (`<row ...>`, `<p:c ...>`, or self-closed) at the start
// of `v`, when its attributes are plain: each after one space, its name with at most one prefix,
// its value in double quotes without references or markup. It is read here at the cost of a look
// at each byte; any other tag (or one cut off at the end of `v`) is left to the general reader,
// which reads alike what this reads. `length`: the tag's bytes.
bool plainTag(std::string_view v, std::string_view local, CellTag& out, std::size_t& length) {
    std::size_t i = 1;
    if (v.size() < 4 || v[0] != '<') return false;
    std::string_view name = nameAt(v, i);
    out.prefix = {};
    if (i < v.size() && v[i] == ':') {
        if (name.empty()) return false;
        out.prefix = name;
        name = nameAt(v, ++i);
    }
    if (!sameBytes(name, local)) return false;
    const std::size_t nameEnd = i;
    for (;;) {
        if (i >= v.size()) return false;
        if (v[i] == '>' || v[i] == '/') {
            out.selfClosed = v[i] == '/';
            if (out.selfClosed && (i + 1 == v.size() || v[i + 1] != '>')) return false;
            out.attributes = piece(v, nameEnd, i);
            length = i + 1 + out.selfClosed;
            return true;
        }
        if (v[i++] != ' ') return false;
        if (i < v.size() && (v[i] == '>' || v[i] == '/')) continue;
        const std::string_view first = nameAt(v, i);
        bool prefixed = false;
        if (i < v.size() && v[i] == ':') {
            prefixed = true;
            if (first.empty() || nameAt(v, ++i).empty()) return false;
        }
        if (first.empty() || v.size() - i < 2 || v[i] != '=' || v[i + 1] != '"') return false;
        const std::size_t valueStart = i += 2;
        for (; i < v.size() && v[i] != '"'; ++i) {
            if (v[i] == '&' || v[i] == '<' || v[i] == '>') return false;
        }
        if (i == v.size()) return false;
        const std::string_view value = piece(v, valueStart, i++);
        if (prefixed) continue;  // no attribute the scan reads has a prefix
        if (first.size() == 1 && first[0] == 'r' && !out.r) out.r = value;
        if (first.size() == 1 && first[0] == 't' && !out.t) out.t = value;
    }
}

// After a cell's opening tag (with `prefix`), at the start of `v`: the length of its content and
// end tag when they are `<v>text</v></c>` or `<is><t>text</t></is></c>` (no attributes, the text
// without markup), else 0. `value`: a <v>'s text when it holds no reference either. Such a cell is
// passed over or read at the cost of a few comparisons, where the general way makes a token of
// each tag.
std::size_t plainContent(std::string_view v, std::string_view prefix, std::optional<std::string_view>& value) {
    std::size_t at = 0;
    const bool number = plainTagAt(v, at, prefix, "v", false);
    if (!number && !(plainTagAt(v, at, prefix, "is", false) && plainTagAt(v, at, prefix, "t", false))) return 0;
    const std::size_t textStart = at;
    at = v.find('<', at);
    if (at == std::string_view::npos) return 0;
    const std::string_view text = piece(v, textStart, at);
    if (number ? !plainTagAt(v, at, prefix, "v", true)
               : !(plainTagAt(v, at, prefix, "t", true) && plainTagAt(v, at, prefix, "is", true)))
        return 0;
    if (!plainTagAt(v, at, prefix, "c", true)) return 0;
    if (number && text.find('&') == std::string_view::npos) value = text;
    return at;
}

// Whether `v` starts with the row's end tag as writers write it (`</row>`, or with the row's
// prefix); `length`: its bytes. Any other shape goes the general way.
bool closesRow(std::string_view v, std::string_view prefix, std::size_t& length) {
    length = 0;
    return plainTagAt(v, length, prefix, "row", true);
}

// Room enough for a cell as writers write it, from its opening tag to its end; a longer one goes
// the general way.
constexpr std::size_t kCellRoom = 256;

// A cell kept from the row before, made ready for this row's.
void reset(ScannedCell& cell) {
    cell.value.kind = ValueKind::Empty;
    cell.value.number = 0;
    // clear() rather than a new string keeps the storage for the next text.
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
            // A self-closed sheetData has no rows and no closing tag to wait for, so next() ends
            // at once.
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
        CellTag tag;
        std::size_t length = 0;
        if (plainTag(xml_.ahead(kCellRoom), "row", tag, length)) {
            tag.begin = xml_.offset();
            xml_.take(length);
            tag.end = xml_.offset();
        } else {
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
            tag.r = rawAttribute(t.attributes, "r");
            tag.prefix = t.prefix;
            tag.selfClosed = t.kind == Kind::SelfClosed;
            tag.end = t.end;
        }
        const std::uint64_t number = tag.r ? decimalIndex(trimmedXml(*tag.r)) : lastRow_ + 1;
        if (number == kNoIndex || number == 0 || number > kMaxRow) failDamaged("行号无效");
        if (number <= lastRow_) failDamaged("行的顺序错乱（第 " + std::to_string(number) + " 行）");
        lastRow_ = static_cast<std::uint32_t>(number);
        row.number = lastRow_;
        keep(row.prefix, tag.prefix);
        row.flagPlace = tag.end;
        if (!tag.selfClosed) {
            readCells(row, tag.r.has_value());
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
    CellTag tag;
    for (;;) {
        tag.r.reset();
        tag.t.reset();
        std::size_t length = 0;
        // The views into `ahead` hold until the reader reads on: a cell of the common shape is
        // read from them whole, and only then taken.
        const std::string_view ahead = xml_.ahead(kCellRoom);
        const bool plain = plainTag(ahead, "c", tag, length);
        if (plain) {
            tag.begin = xml_.offset();
            tag.end = tag.begin + length;
        } else if (closesRow(ahead, row.prefix, length)) {
            if (!placed) row.flagPlace = xml_.offset();
            xml_.take(length);
            row.cells.resize(used);
            return;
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
            if (explicitNumber && !ref.row.empty() && decimalIndex(ref.row) != row.number)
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
        // The content and end tag of a plain cell, when they are plain too.
        std::optional<std::string_view> value;
        const std::size_t content =
            plain && !tag.selfClosed ? plainContent(piece(ahead, length, ahead.size()), tag.prefix, value) : 0;
        if (watched_ && col != watched_->first && col != watched_->second) {
            if (plain) xml_.take(length + content);
            if (!tag.selfClosed && !content) xml_.skipElement();
            continue;
        }
        if (used == row.cells.size()) row.cells.emplace_back();
        ScannedCell& cell = row.cells[used++];
        reset(cell);
        cell.col = col;
        cell.begin = tag.begin;
        cell.end = tag.end;
        keep(cell.prefix, tag.prefix);
        keep(cell.attributes, tag.attributes);
        if (!tag.t) {
            cell.type.clear();
        } else if (tag.t->find('&') == std::string_view::npos) {
            keep(cell.type, *tag.t);
        } else {
            cell.type = decodeXml(*tag.t, true);
        }
        if (value) {
            cell.end += content;
            Content c;
            c.v.emplace(*value);  // (emplaced: a copy of the optional came back through memory, which stalls)
            setValue(cell.value, cell.type, c, strings_, cell.shared);
            xml_.take(length + content);
            continue;
        }
        if (plain) xml_.take(length);
        readCell(cell, tag.selfClosed);
    }
}

void SheetScanner::readCell(ScannedCell& cell, bool selfClosed) {
    Content content;
    if (!selfClosed) {
        // The quick way for a cell holding just a plain <v>. When it succeeds the whole cell has
        // been read, so selfClosed is set to keep the loop below from reading into the next one.
        content.v = xml_.plainChild(cell.prefix, "v", "c");
        if (content.v) {
            cell.end = xml_.offset();
            selfClosed = true;
        }
    }
    // Declared outside the loop because content.v refers to it until setValue has run.
    std::string v;  // a <v> read the general way
    while (!selfClosed) {
        const XmlToken& t = xml_.next();
        if (t.kind == Kind::End) failDamaged("XML 不完整");
        if (t.closes("c")) {
            cell.end = t.end;
            break;
        }
        if (t.opens("f")) {
            // The formula's text is skipped; the value comes from the result stored in the <v>
            // beside it.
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
    // Done last, since the type decides which of the children counts and they are gathered in
    // whatever order they come.
    setValue(cell.value, cell.type, content, strings_, cell.shared);
}

}  // namespace xlsx
