/*
 * Finds the parts of a .xlsx package that hold sheet1 and the shared strings by following
 * relationships rather than fixed paths. findWorkbookParts leads: the package's relationships give
 * the workbook part, its sheet list gives sheet1's relationship id, and the workbook's own
 * relationships turn that id into a part. Targets inside the package are resolved to full part
 * names as the relationships are read, so they can be looked up in the archive as they stand. A
 * file of the wrong kind is refused with a text of its own, while a broken link in the chain goes
 * through failDamaged.
 */
#include "workbook/xlsx/packageParts.h"

#include <algorithm>
#include <map>
#include <optional>

#include "workbook/xlsx/entryStream.h"
#include "workbook/xlsx/xlsxTexts.h"
#include "workbook/xlsx/xmlReader.h"
#include "workbook/xlsx/xmlText.h"

namespace xlsx {
namespace {

// Folds ASCII letters alone, whatever the locale, so the bytes of a UTF-8 name outside ASCII stay
// as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; the package's own: "_rels/.rels".
std::string relationshipsPart(std::string_view source) {
    const std::size_t slash = source.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : source.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? source : source.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// The sheet list's entry named sheet1 (in any case): its relationship id.
struct Sheet1 {
    // Tells a part that is no workbook from a workbook without sheet1, which findWorkbookParts
    // reports differently.
    bool isWorkbook = false;
    std::optional<std::string> id;
};

// The relationship id is the attribute "id" in the relationships namespace, whatever its prefix.
Sheet1 findSheet1(const ZipArchive& zip, const ZipEntry& part) {
    const std::string xml = readEntry(zip, part, PartKind::Small);
    ChunkedBytes bytes(xml);
    XmlReader reader(bytes);
    Sheet1 found;
    std::map<std::string, std::string, std::less<>> namespaces;  // prefix -> name, declared anywhere
    bool root = true;
    for (;;) {
        const XmlToken& t = reader.next();
        if (t.kind == XmlToken::Kind::End) break;
        if (t.kind != XmlToken::Kind::Open && t.kind != XmlToken::Kind::SelfClosed) continue;
        forEachAttribute(t.attributes, [&](std::string_view prefix, std::string_view name, std::string_view raw) {
            // Gathered before the id is looked up below, since a sheet element may declare the
            // prefix on itself. Scopes are not tracked: a prefix declared again takes its newest
            // name.
            if (prefix == "xmlns") namespaces[std::string(name)] = decodeXml(raw, true);
        });
        if (root) {
            root = false;
            if (t.name != "workbook") return found;
            found.isWorkbook = true;
        }
        if (t.name != "sheet" || found.id) continue;
        const auto name = attribute(t.attributes, "name");
        if (!name || lower(*name) != "sheet1") continue;
        forEachAttribute(t.attributes, [&](std::string_view prefix, std::string_view local, std::string_view raw) {
            const auto ns = namespaces.find(prefix);
            // An attribute without a prefix is in no namespace, so a plain id does not count; the
            // default namespace applies to elements only.
            if (!prefix.empty() && local == "id" && ns != namespaces.end() && ns->second.ends_with("/relationships"))
                found.id = decodeXml(raw, true);
        });
        if (!found.id) failDamaged("工作表 sheet1 缺少关系编号");
    }
    return found;
}

const ZipEntry& partOf(const ZipArchive& zip, const std::string& name) {
    const ZipEntry* e = zip.find(name);
    if (!e) failDamaged("缺少部件“" + name + "”");
    return *e;
}

}  // namespace

std::string resolveTarget(std::string_view sourcePart, std::string_view target) {
    // With neither mark present both finds give npos, and substr then keeps the whole target.
    target = target.substr(0, std::min(target.find('#'), target.find('?')));
    std::string path;
    if (target.starts_with('/')) {
        path = target;
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        path = "/" +
               std::string(slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1)) +
               std::string(target);
    }
    std::vector<std::string> segments;
    // The path begins with '/' on both branches, so reading starts at 1. From xl/workbook.xml,
    // "../media/a.png" makes "/xl/../media/a.png": xl is pushed, popped by the "..", and
    // "media/a.png" is left. A ".." at the root is dropped, as are empty segments.
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t next = std::min(path.find('/', at), path.size());
        const std::string segment = path.substr(at, next - at);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = next + 1;
    }
    std::string out;
    for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
    return out;
}

bool typeIs(const Relationship& r, std::string_view word) {
    // The '/' is required so that a longer last word cannot match: a type ending in "/myworksheet"
    // is not a "worksheet". The size test comes first, as it keeps the index from going below
    // zero.
    return r.type.size() > word.size() && r.type.ends_with(word) && r.type[r.type.size() - word.size() - 1] == '/';
}

std::vector<Relationship> relationshipsOf(const ZipArchive& zip, std::string_view sourcePart) {
    std::vector<Relationship> out;
    const ZipEntry* part = zip.find(sourcePart.empty() ? std::string("_rels/.rels") : relationshipsPart(sourcePart));
    if (!part) return out;
    const std::string xml = readEntry(zip, *part, PartKind::Small);
    ChunkedBytes bytes(xml);
    XmlReader reader(bytes);
    for (;;) {
        const XmlToken& t = reader.next();
        if (t.kind == XmlToken::Kind::End) break;
        if (!t.opens("Relationship")) continue;
        Relationship r;
        r.id = attribute(t.attributes, "Id").value_or("");
        r.type = attribute(t.attributes, "Type").value_or("");
        r.external = attribute(t.attributes, "TargetMode") == "External";
        const std::string target = attribute(t.attributes, "Target").value_or("");
        // An external target is no part name and stays as written; findWorkbookParts checks the
        // flag before it looks a target up.
        r.target = r.external ? target : resolveTarget(sourcePart, target);
        out.push_back(std::move(r));
    }
    return out;
}

WorkbookParts findWorkbookParts(const ZipArchive& zip) {
    const auto package = relationshipsOf(zip, "");
    const auto office = std::find_if(package.begin(), package.end(),
                                     [](const Relationship& r) { return typeIs(r, "officeDocument") && !r.external; });
    if (office == package.end()) {
        if (zip.find("xl/workbook.bin")) throw BadXlsx(texts::xlsb);
        throw BadXlsx(texts::notSpreadsheet);
    }
    // A binary workbook can be named by the same relationship type, so the name's ending is
    // checked before the part is read as XML.
    if (lower(office->target).ends_with(".bin")) throw BadXlsx(texts::xlsb);
    WorkbookParts parts;
    parts.workbook = office->target;
    const Sheet1 sheet1 = findSheet1(zip, partOf(zip, parts.workbook));
    if (!sheet1.isWorkbook) throw BadXlsx(texts::notSpreadsheet);
    if (!sheet1.id) throw BadXlsx(texts::noSheet1);
    const auto own = relationshipsOf(zip, parts.workbook);
    const auto sheet = std::find_if(own.begin(), own.end(), [&](const Relationship& r) { return r.id == *sheet1.id; });
    if (sheet == own.end() || sheet->external) failDamaged("找不到工作表 sheet1 的部件");
    // A chart sheet named sheet1 holds no list: as good as none, as in a .xls.
    if (!typeIs(*sheet, "worksheet")) throw BadXlsx(texts::noSheet1);
    parts.sheet = &partOf(zip, sheet->target);
    const auto strings = std::find_if(own.begin(), own.end(),
                                      [](const Relationship& r) { return typeIs(r, "sharedStrings") && !r.external; });
    if (strings != own.end()) parts.sharedStrings = &partOf(zip, strings->target);
    return parts;
}

}  // namespace xlsx
