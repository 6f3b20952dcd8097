"""Flat ODF spreadsheets (.fods) from the neutral cell description, for LibreOffice to turn
into .xls. Formulas are given without a cached value so that LibreOffice computes them."""
from xml.sax.saxutils import escape, quoteattr

from cells import Blank, Bool, Err, Formula, Styled

NS = " ".join('xmlns:%s="%s"' % kv for kv in {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "of": "urn:oasis:names:tc:opendocument:xmlns:of:1.2",
    "dc": "http://purl.org/dc/elements/1.1/",
}.items())

# The document's default fonts, for Latin and for CJK text. Left to LibreOffice, they are the
# faces it finds on the machine, whose names it writes into each .xls's font table, and whose
# lengths move the tuned fixtures' sizes. These two come with the project's packages
# (fonts-dejavu-core, fonts-arphic-uming), so widths and heights are measured alike everywhere.
DEFAULT_FONTS = {"latin": "DejaVu Sans", "asian": "AR PL UMing CN"}

_FONT_PROPERTIES = '<style:text-properties style:font-name=%s style:font-name-asian=%s style:font-name-complex=%s/>' % (
    quoteattr(DEFAULT_FONTS["latin"]), quoteattr(DEFAULT_FONTS["asian"]), quoteattr(DEFAULT_FONTS["latin"]))
# Cells take theirs from the cell defaults, notes from the drawing defaults.
DEFAULTS = ('<office:font-face-decls>%s</office:font-face-decls><office:styles>%s</office:styles>' % (
    "".join('<style:font-face style:name=%s svg:font-family=%s/>' % (quoteattr(f), quoteattr(f))
            for f in sorted(set(DEFAULT_FONTS.values()))),
    "".join('<style:default-style style:family="%s">%s</style:default-style>' % (family, _FONT_PROPERTIES)
            for family in ("table-cell", "graphic"))))

NUMBER_STYLES = """
<number:number-style style:name="N7"><number:number number:decimal-places="0" number:min-integer-digits="7"/></number:number-style>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:date-style style:name="ND"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
"""

# Cell styles by name: (cell properties, text properties, number style).
CELL_STYLES = {
    "header": ('fo:background-color="#c0c0c0" fo:border="0.74pt solid #000000"', 'fo:font-weight="bold" style:font-name="宋体" fo:font-size="12pt"', None),
    "serial": ('fo:border-bottom="0.74pt solid #0000ff"', 'fo:color="#c00000"', "N7"),
    "flag": ('fo:background-color="#ffff00" fo:border="0.74pt solid #000000"', 'fo:font-style="italic"', None),
    "money": ('', 'fo:color="#008000"', "N2"),
    "date": ('fo:background-color="#ccffcc"', '', "ND"),
    "note": ('fo:wrap-option="wrap" fo:border-left="2.5pt double #ff0000"', 'fo:font-size="9pt"', None),
}


def _styles(widths, heights):
    out = [NUMBER_STYLES]
    for name, (cell, text, num) in CELL_STYLES.items():
        data = ' style:data-style-name="%s"' % num if num else ""
        out.append('<style:style style:name="%s" style:family="table-cell" style:parent-style-name="Default"%s>'
                   '<style:table-cell-properties %s/><style:text-properties %s/></style:style>' % (name, data, cell, text))
    for w in widths:
        out.append('<style:style style:name="co%s" style:family="table-column"><style:table-column-properties '
                   'style:column-width="%scm"/></style:style>' % (str(w).replace(".", "_"), w))
    for h in heights:
        out.append('<style:style style:name="ro%s" style:family="table-row"><style:table-row-properties '
                   'style:row-height="%scm" style:use-optimal-row-height="false"/></style:style>' % (str(h).replace(".", "_"), h))
    return "".join(out)


def _value_attrs(v):
    if isinstance(v, Bool):
        return ' office:value-type="boolean" office:boolean-value="%s"' % ("true" if v.value else "false"), ""
    if isinstance(v, (int, float)):
        return ' office:value-type="float" office:value="%r"' % v, ""
    if isinstance(v, str):
        return ' office:value-type="string"', "<text:p>%s</text:p>" % escape(v)
    raise ValueError("no ODF form for %r" % (v,))


def _cell(cell, span, note):
    style = ""
    if isinstance(cell, Styled):
        style, cell = ' table:style-name="%s"' % cell.style, cell.value
    if isinstance(cell, Blank):
        style, cell = ' table:style-name="%s"' % cell.style, None
    attrs, body = "", ""
    if isinstance(cell, Formula):
        attrs = " table:formula=%s" % quoteattr("of:=" + cell.ods)
    elif isinstance(cell, Err):
        raise ValueError("error constants have no ODF form; use a formula")
    elif cell is not None:
        attrs, body = _value_attrs(cell)
    if span:
        attrs += ' table:number-rows-spanned="%d" table:number-columns-spanned="%d"' % span
    if note:
        body = "<office:annotation><text:p>%s</text:p></office:annotation>" % escape(note) + body
    return "<table:table-cell%s%s>%s</table:table-cell>" % (style, attrs, body)


def _table(sheet):
    rows, opts = sheet["rows"], sheet.get("opts", {})
    merges = {(r1, c1): (r2 - r1 + 1, c2 - c1 + 1) for r1, r2, c1, c2 in opts.get("merges", [])}
    covered = {(r, c) for (r1, c1), (nr, nc) in merges.items()
               for r in range(r1, r1 + nr) for c in range(c1, c1 + nc)} - set(merges)
    widths, heights, notes = opts.get("widths", {}), opts.get("heights", {}), opts.get("notes", {})
    ncols = max([len(r) for r in rows] + [c + 1 for c in widths] + [1])
    out = ['<table:table table:name=%s>' % quoteattr(sheet["name"])]
    for c in range(ncols):
        w = widths.get(c)
        out.append('<table:table-column%s/>' % (' table:style-name="co%s"' % str(w).replace(".", "_") if w else ""))
    for r, row in enumerate(rows):
        h = heights.get(r)
        out.append('<table:table-row%s>' % (' table:style-name="ro%s"' % str(h).replace(".", "_") if h else ""))
        for c in range(len(row)):
            if (r, c) in covered:
                out.append("<table:covered-table-cell/>")
            else:
                out.append(_cell(row[c], merges.get((r, c)), notes.get((r, c))))
        out.append("</table:table-row>")
    out.append("</table:table>")
    return "".join(out)


def document(sheets):
    widths = {w for s in sheets for w in s.get("opts", {}).get("widths", {}).values()}
    heights = {h for s in sheets for h in s.get("opts", {}).get("heights", {}).values()}
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">%s'
            '<office:automatic-styles>%s</office:automatic-styles><office:body><office:spreadsheet>%s'
            '</office:spreadsheet></office:body></office:document>\n'
            % (NS, DEFAULTS, _styles(sorted(widths), sorted(heights)), "".join(_table(s) for s in sheets)))
