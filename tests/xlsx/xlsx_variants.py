"""Hand variations of a real writer's .xlsx, each changing one thing the way some writer does:
prefixed elements, Strict namespaces, no r attributes, inline and rich strings, duplicate shared
strings, a byte order mark, a workbook part elsewhere, numbers as Excel writes them. Each takes
and returns {part name: bytes}, in the package's order."""
import re
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
STRICT = [
    (MAIN, "http://purl.oclc.org/ooxml/spreadsheetml/main"),
    ("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
     "http://purl.oclc.org/ooxml/officeDocument/relationships"),
]
SHEET, STRINGS, BOOK = "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/workbook.xml"


def _text(parts, name):
    return parts[name].decode("utf-8")


def _put(parts, name, text):
    parts[name] = text.encode("utf-8")


def shared_strings(parts):
    root = ET.fromstring(parts[STRINGS])
    ns = {"m": MAIN}
    return ["".join(t.text or "" for t in si.iter("{%s}t" % MAIN)) for si in root.findall("m:si", ns)]


def prefixed(parts):
    """Every SpreadsheetML element of the sheet and the shared strings as x:name."""
    for name in (SHEET, STRINGS):
        text = _text(parts, name).replace('xmlns="%s"' % MAIN, 'xmlns:x="%s"' % MAIN)
        _put(parts, name, re.sub(r"<(/?)([A-Za-z_][\w.-]*)(?=[\s/>])", r"<\1x:\2", text))
    return parts


def strict(parts):
    for name in parts:
        if name.endswith(".xml") or name.endswith(".rels"):
            text = _text(parts, name)
            for old, new in STRICT:
                text = text.replace(old, new)
            _put(parts, name, text)
    return parts


def _col(ref):
    n = 0
    for c in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(c) - 64
    return n - 1


def no_references(parts):
    """Drops r from rows and cells wherever it follows from the one before, as some writers do."""
    last_row = [0]

    def row(m):
        attrs, body = m.group(1), m.group(2)
        number = int(re.search(r'\br="(\d+)"', attrs).group(1))
        if number == last_row[0] + 1:
            attrs = re.sub(r'\s+r="\d+"', "", attrs)
        last_row[0] = number
        last_col = [-1]

        def cell(c):
            cattrs = c.group(1)
            col = _col(re.search(r'\br="([A-Z]+)\d+"', cattrs).group(1))
            if col == last_col[0] + 1:
                cattrs = re.sub(r'\s+r="[A-Z]+\d+"', "", cattrs)
            last_col[0] = col
            return "<c" + cattrs + c.group(2)

        return "<row" + attrs + ">" + re.sub(r"<c(\s[^>]*?)(/>|>)", cell, body) + "</row>"

    _put(parts, SHEET, re.sub(r"<row(\s[^>]*)>(.*?)</row>", row, _text(parts, SHEET), flags=re.S))
    return parts


def inline_strings(parts):
    """Shared-string cells as inline strings."""
    strings = shared_strings(parts)

    def cell(m):
        attrs = m.group(1).replace('t="s"', 't="inlineStr"')
        return '<c%s><is><t xml:space="preserve">%s</t></is></c>' % (attrs, escape(strings[int(m.group(2))]))

    _put(parts, SHEET, re.sub(r'<c(\s[^>]*t="s"[^>]*)><v>(\d+)</v></c>', cell, _text(parts, SHEET)))
    return parts


def rich_strings(parts):
    """Every shared string as rich runs with a phonetic reading; the table twice over, every other
    row naming the second copy; an empty <si/>."""
    strings = shared_strings(parts)

    def item(s):
        if not s:
            return "<si/>"
        first, rest = escape(s[:1]), escape(s[1:])
        runs = '<r><rPr><b/><sz val="11"/></rPr><t>%s</t></r>' % first
        if rest:
            runs += '<r><t xml:space="preserve">%s</t></r>' % rest
        return "<si>%s<rPh sb=\"0\" eb=\"1\"><t>ヨミ</t></rPh><phoneticPr fontId=\"0\"/></si>" % runs

    items = "".join(item(s) for s in strings) * 2
    _put(parts, STRINGS, '<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="%s" count="%d" uniqueCount="%d">%s'
         "<si/></sst>" % (MAIN, 2 * len(strings) + 1, 2 * len(strings) + 1, items))
    n = len(strings)

    def row(m):
        number = int(m.group(1))
        if number % 2:
            return m.group(0)
        return re.sub(r'(t="s"[^>]*><v>)(\d+)(</v>)', lambda c: c.group(1) + str(int(c.group(2)) + n) + c.group(3),
                      m.group(0))

    _put(parts, SHEET, re.sub(r'<row r="(\d+)".*?</row>', row, _text(parts, SHEET), flags=re.S))
    return parts


def byte_order_marks(parts):
    for name in parts:
        if name.endswith(".xml") or name.endswith(".rels"):
            parts[name] = b"\xef\xbb\xbf" + parts[name]
    return parts


def moved_workbook(parts):
    """The workbook part at xl/main/Book.xml, its relationships with a relative target that climbs
    (../worksheets/...) and an absolute one (/xl/sharedStrings.xml), names in another case."""
    out = {}
    for name, data in parts.items():
        if name == BOOK:
            out["xl/main/Book.xml"] = data
        elif name == "xl/_rels/workbook.xml.rels":
            text = data.decode("utf-8")
            text = re.sub(r'Target="/?(xl/)?worksheets/', 'Target="../WORKSHEETS/', text)
            text = re.sub(r'Target="/?(xl/)?sharedStrings.xml"', 'Target="/xl/sharedStrings.xml"', text)
            text = re.sub(r'Target="/?(xl/)?(styles|theme)', r'Target="/xl/\2', text)
            out["xl/main/_rels/Book.xml.rels"] = text.encode("utf-8")
        elif name == "_rels/.rels":
            out[name] = data.replace(b'Target="/xl/workbook.xml"', b'Target="xl/main/Book.xml"').replace(
                b'Target="xl/workbook.xml"', b'Target="xl/main/Book.xml"')
        elif name == "[Content_Types].xml":
            out[name] = data.replace(b'PartName="/xl/workbook.xml"', b'PartName="/xl/main/Book.xml"')
        else:
            out[name] = data
    return out


def excel_numbers(parts):
    """Numbers as Excel writes them: 17 significant digits (0.57999999999999996), and some with an
    exponent; every one reads back as the same double."""
    def cell(m):
        attrs, value = m.group(1), float(m.group(2))
        if 't="' in attrs and 't="n"' not in attrs:
            return m.group(0)
        text = "%.16E" % value if abs(value) >= 1000 or value in (0.0, 1.0) else "%.17g" % value
        return "<c%s><v>%s</v></c>" % (attrs, text)

    _put(parts, SHEET, re.sub(r"<c(\s[^>]*)><v>([-0-9.Ee+]+)</v></c>", cell, _text(parts, SHEET)))
    return parts


def escaped_texts(parts, replacements):
    """Shared strings changed to carry _xHHHH_ escapes: {old text: new raw XML text}."""
    text = _text(parts, STRINGS)
    for old, new in replacements.items():
        text = re.sub(r"(<t[^>]*>)%s(</t>)" % re.escape(escape(old)), lambda m: m.group(1) + new + m.group(2), text,
                      count=1)
    _put(parts, STRINGS, text)
    return parts
