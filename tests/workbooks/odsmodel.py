"""A workbook as LibreOffice reads it, from the flat ODS it converts an .xls to: per sheet the
cells (type, value, text, formula, spans, resolved style), column widths and styles and row
heights. Styles are compared by content, not by the names LibreOffice numbers them with."""
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
T, S, O = "{%s}" % NS["table"], "{%s}" % NS["style"], "{%s}" % NS["office"]
LONG_RUN = 300  # longer runs of repeated rows or columns are the empty rest of a sheet


def _canon(el, by_name):
    """A style's content: its properties, its parent and its number format, without its name."""
    attrs = {k: v for k, v in el.attrib.items() if k != S + "name"}
    data = attrs.pop(S + "data-style-name", None)
    parts = [sorted(attrs.items())]
    parts += [(child.tag, sorted(child.attrib.items())) for child in el]
    if data in by_name:
        parts.append(ET.tostring(by_name[data]).replace(data.encode(), b""))
    return repr(parts)


def _styles(root):
    by_name = {}
    for section in ("office:styles", "office:automatic-styles"):
        for el in root.findall(section + "/*", NS):
            name = el.get(S + "name")
            if name:
                by_name[name] = el
    return {name: _canon(el, by_name) for name, el in by_name.items()}


def _repeat(el, attr):
    n = int(el.get(T + attr, "1"))
    return 1 if n > LONG_RUN else n


def _cell(el, styles, default_style):
    texts = ["".join(p.itertext()) for p in el.findall("text:p", NS)]
    note = el.find("office:annotation", NS)
    return (
        el.tag.split("}")[1],
        el.get(O + "value-type"),
        el.get(O + "value") or el.get(O + "date-value") or el.get(O + "boolean-value") or el.get(O + "string-value"),
        "\n".join(texts),
        el.get(T + "formula"),
        el.get(T + "number-rows-spanned"), el.get(T + "number-columns-spanned"),
        styles.get(el.get(T + "style-name") or default_style),
        "".join(note.itertext()) if note is not None else None,
    )


def read(path):
    root = ET.parse(path).getroot()
    styles = _styles(root)
    sheets = []
    for table in root.iter(T + "table"):
        columns = []
        for col in table.iter(T + "table-column"):
            columns += [(styles.get(col.get(T + "style-name")), col.get(T + "default-cell-style-name"))] * _repeat(col, "number-columns-repeated")
        rows, cells, r = [], {}, 0
        for row in table.iter(T + "table-row"):
            for _ in range(_repeat(row, "number-rows-repeated")):
                rows.append(styles.get(row.get(T + "style-name")))
                c = 0
                for el in row:
                    if el.tag not in (T + "table-cell", T + "covered-table-cell"):
                        continue
                    for _ in range(_repeat(el, "number-columns-repeated")):
                        default = columns[c][1] if c < len(columns) else None
                        cell = _cell(el, styles, default)
                        if any(cell[1:7]) or cell[8] or el.get(T + "style-name"):
                            cells[(r, c)] = cell
                        c += 1
                r += 1
        sheets.append({"name": table.get(T + "name"), "columns": [c[0] for c in columns], "rows": rows, "cells": cells})
    return sheets


def differences(before_path, after_path, targets):
    """What LibreOffice reads differently after a mark, beyond `targets` ((sheet, row, col) of
    the flag cells), and what is wrong with those: each must read as 1 in its old style."""
    before, after = read(before_path), read(after_path)
    out = []
    if [s["name"] for s in before] != [s["name"] for s in after]:
        return ["sheet names differ: %s / %s" % ([s["name"] for s in before], [s["name"] for s in after])]
    for i, (b, a) in enumerate(zip(before, after)):
        if b["columns"] != a["columns"]:
            out.append("%s: column widths or styles changed" % b["name"])
        if b["rows"] != a["rows"]:
            out.append("%s: row heights changed" % b["name"])
        for key in sorted(set(b["cells"]) | set(a["cells"])):
            bc, ac = b["cells"].get(key), a["cells"].get(key)
            if (i,) + key in targets:
                if ac is None or not ((ac[1] == "float" and ac[2] == "1") or (ac[1] == "string" and ac[3] == "1")):
                    out.append("%s%s: flag reads %s, not 1" % (b["name"], key, ac and ac[1:4]))
                elif bc is not None and bc[7] != ac[7]:
                    out.append("%s%s: flag cell's style changed" % (b["name"], key))
            elif bc != ac:
                if bc and ac and bc[:7] + bc[8:] == ac[:7] + ac[8:]:
                    out.append("%s%s: style changed" % (b["name"], key))
                else:
                    out.append("%s%s changed: %s -> %s" % (b["name"], key, bc and bc[:7] + bc[8:], ac and ac[:7] + ac[8:]))
    return out
