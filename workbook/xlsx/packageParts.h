// Where sheet1 and the shared strings are in a .xlsx package: the workbook part named by the
// package's relationships (not always xl/workbook.xml), its sheet list, and its own
// relationships, whose targets are relative to it or absolute. Transitional and Strict files
// alike: they differ in namespaces, and only the relationship types' last words are compared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbook/xlsx/zipArchive.h"

namespace xlsx {

struct Relationship {
    std::string id, type, target;  // target: a part name, resolved
    bool external = false;
};

// The relationships of `sourcePart` ("" for the package), resolved against it; none when it has
// no relationships part. Throws BadXlsx.
std::vector<Relationship> relationshipsOf(const ZipArchive& zip, std::string_view sourcePart);
// `target` of a relationship of `sourcePart`, as a part name without the leading '/'.
std::string resolveTarget(std::string_view sourcePart, std::string_view target);
// Whether a relationship type is the one whose last word is `word` ("officeDocument").
bool typeIs(const Relationship& r, std::string_view word);

struct WorkbookParts {
    std::string workbook;  // the workbook part's name
    const ZipEntry* sheet = nullptr;
    const ZipEntry* sharedStrings = nullptr;  // none: the workbook has none
};

// Throws BadXlsx: not a spreadsheet, a binary workbook, no sheet1, a part missing.
WorkbookParts findWorkbookParts(const ZipArchive& zip);

}  // namespace xlsx
