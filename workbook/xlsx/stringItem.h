// A spreadsheet string as a shared-string item (<si>) or an inline string (<is>) holds it: plain
// text, or rich runs joined; phonetic runs (<rPh>, the reading of East Asian text) are no part of
// it. A <t> without xml:space="preserve" loses its surrounding XML blanks, as readers take it.
#pragma once

#include <string>
#include <string_view>

#include "workbook/xlsx/xmlReader.h"

namespace xlsx {

// Reads on from the Open token of the item to its end tag; returns its text. Throws BadXlsx.
std::string readStringItem(XmlReader& xml);
// A <t> or <v> element's text from its decoded content: blanks trimmed unless preserved, the
// _xHHHH_ escapes replaced.
std::string cookedText(std::string decoded, bool preserve);
// After the Open token of an element holding only text: the text, entities decoded.
std::string readElementText(XmlReader& xml);

}  // namespace xlsx
