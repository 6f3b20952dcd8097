#include "workbook/xlsx/sheetScanner.h"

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

// The value a cell's type and content make. `v`: the <v> text (decoded); `inline`: an <is>'s.
struct Content {
    std::optional<std::string> v, inlineText;
    bool vPreserved = false;
};

CellValue number(std::string_view text) {
    text = trimmedXml(text);
    if (text.empty()) return {};
    if (text.starts_with('+')) text.remove_prefix(1);
    const auto n = parsed<double>(text);
    if (!n) failDamaged("单元格的数值“" + std::string(text.substr(0, 40)) + "”无效");
    return {ValueKind::Number, *n, {}};
}

CellValue text(std::string s) {
    CellValue v;
    v.kind = ValueKind::Text;
    v.text = std::move(s);
    return v;
}

CellValue valueOf(const std::string& type, const Content& c, const SharedStrings& strings,
                  std::optional<std::uint32_t>& shared) {
    if (type.empty() || type == "n") return c.v ? number(*c.v) : CellValue{};
    if (type == "s") {
        if (!c.v || trimmedXml(*c.v).empty()) return {};
        shared = parsed<std::uint32_t>(trimmedXml(*c.v));
        if (!shared || *shared >= strings.size()) failDamaged("单元格引用了不存在的共享字符串");
        return text(std::string(strings.at(*shared)));
    }
    if (type == "inlineStr") {
        if (c.inlineText) return text(*c.inlineText);
        return c.v ? text(cookedText(*c.v, c.vPreserved)) : CellValue{};
    }
    if (type == "str" || type == "d") return c.v ? text(cookedText(*c.v, c.vPreserved)) : CellValue{};
    if (type == "b") {
        if (!c.v || trimmedXml(*c.v).empty()) return {};
        const std::string_view b = trimmedXml(*c.v);
        if (b != "0" && b != "1" && b != "true" && b != "false") failDamaged("单元格的逻辑值无效");
        return {ValueKind::Bool, (b == "1" || b == "true") ? 1.0 : 0.0, {}};
    }
    if (type == "e") return {ValueKind::Error, 0, {}};
    failDamaged("单元格的类型“" + type.substr(0, 20) + "”无效");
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
        const auto number = r ? parsed<std::uint32_t>(trimmedXml(*r)) : std::optional<std::uint32_t>(lastRow_ + 1);
        if (!number || *number == 0 || *number > kMaxRow) failDamaged("行号无效");
        if (*number <= lastRow_) failDamaged("行的顺序错乱（第 " + std::to_string(*number) + " 行）");
        lastRow_ = *number;
        row.number = *number;
        row.cells.clear();
        row.prefix = t.prefix;
        row.flagPlace = t.end;
        if (t.kind == Kind::Open) readCells(row, r.has_value());
        return true;
    }
}

void SheetScanner::readCells(ScannedRow& row, bool explicitNumber) {
    const std::string number = std::to_string(row.number);
    std::int64_t lastCol = -1;
    bool placed = false;
    for (;;) {
        const XmlToken& t = xml_.next();
        if (t.kind == Kind::End) failDamaged("XML 不完整");
        if (t.closes("row")) {
            if (!placed) row.flagPlace = t.begin;
            return;
        }
        if (!t.opens("c")) {
            if (t.kind == Kind::Open) xml_.skipElement();
            continue;
        }
        std::uint32_t col = static_cast<std::uint32_t>(lastCol + 1);
        if (const auto r = rawAttribute(t.attributes, "r")) {
            const Reference ref = reference(trimmedXml(*r));
            if (explicitNumber && !ref.row.empty() && ref.row != number)
                failDamaged("单元格引用“" + std::string(*r) + "”不在第 " + number + " 行");
            col = ref.col;
        }
        if (static_cast<std::int64_t>(col) <= lastCol || col >= kMaxCol)
            failDamaged("第 " + number + " 行的单元格顺序错乱");
        lastCol = col;
        const bool selfClosed = t.kind == Kind::SelfClosed;
        if (watched_ && !placed && col > watched_->second) {
            row.flagPlace = t.begin;
            placed = true;
        }
        if (watched_ && col != watched_->first && col != watched_->second) {
            if (!selfClosed) xml_.skipElement();
            continue;
        }
        ScannedCell& cell = row.cells.emplace_back();
        cell.col = col;
        cell.begin = t.begin;
        cell.end = t.end;
        cell.prefix = t.prefix;
        cell.attributes = t.attributes;
        cell.type = attribute(t.attributes, "t").value_or("");
        readCell(cell, selfClosed);
    }
}

void SheetScanner::readCell(ScannedCell& cell, bool selfClosed) {
    Content content;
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
            content.v = t.kind == Kind::Open ? readElementText(xml_) : std::string();
        } else if (t.opens("is")) {
            content.inlineText = t.kind == Kind::Open ? readStringItem(xml_) : std::string();
        } else if (t.kind == Kind::Open) {
            xml_.skipElement();
        }
    }
    cell.value = valueOf(cell.type, content, strings_, cell.shared);
}

}  // namespace xlsx
