"""The workbook as python3-xlrd reads it: sheet1's serials and flags under the workbook rules,
and a snapshot of everything else (cells, formats, widths, merges) to compare before and after
a mark. xlrd shares no code with the engine or with either writer."""
import os

import xlrd
from xlrd import XL_CELL_BLANK, XL_CELL_BOOLEAN, XL_CELL_EMPTY, XL_CELL_ERROR, XL_CELL_NUMBER, XL_CELL_TEXT

from cells import plain

SERIAL, FLAG = "序列号", "标志"


class Refused(Exception):
    """The workbook cannot serve as a serial list; .kind says why, as the manifest names it."""

    def __init__(self, kind, detail=""):
        super().__init__("%s %s" % (kind, detail))
        self.kind = kind


def open_book(path):
    if not os.path.exists(path):
        raise Refused("missing")
    with open(path, "rb") as f:
        if f.read(2) == b"PK":
            raise Refused("not-xls", "an Office Open XML package")  # xlrd 1.2 would read it
    try:
        return xlrd.open_workbook(path, formatting_info=True, logfile=open(os.devnull, "w"))
    except xlrd.XLRDError as e:
        text = str(e)
        if "encrypted" in text:
            raise Refused("encrypted")
        if "Unsupported format" in text or "not supported" in text or "Expected BOF" in text:
            raise Refused("not-xls", text)
        raise Refused("truncated", text)
    except (xlrd.compdoc.CompDocError, IndexError, ValueError, AssertionError) as e:
        raise Refused("truncated", str(e))


def sheet1(book):
    for sh in book.sheets():
        if sh.name.lower() == "sheet1":
            return sh
    raise Refused("no-sheet1")


def header_row(sh):
    """The first row holding a value, as the engine takes it."""
    for r in range(sh.nrows):
        if any(c.ctype not in (XL_CELL_EMPTY, XL_CELL_BLANK, XL_CELL_ERROR) and c.value != "" for c in sh.row(r)):
            return r
    raise Refused("no-header")


def columns(sh, header):
    names = [c.value if c.ctype == XL_CELL_TEXT else None for c in sh.row(header)]
    if SERIAL not in names or FLAG not in names:
        raise Refused("no-column")
    return names.index(SERIAL), names.index(FLAG)


def cell_text(cell):
    if cell.ctype == XL_CELL_NUMBER:
        return plain(cell.value)
    if cell.ctype == XL_CELL_TEXT:
        return cell.value
    if cell.ctype == XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    return ""


def flag_state(cell):
    if cell.ctype in (XL_CELL_EMPTY, XL_CELL_BLANK, XL_CELL_ERROR) or (cell.ctype == XL_CELL_TEXT and cell.value == ""):
        return "empty"
    if (cell.ctype == XL_CELL_NUMBER and cell.value == 1) or (cell.ctype == XL_CELL_TEXT and cell.value == "1"):
        return "burned"
    return "free"


class SerialList:
    """sheet1's rows under the workbook rules."""

    def __init__(self, path):
        self.book = open_book(path)
        self.sheet = sheet1(self.book)
        sh = self.sheet
        self.header = header_row(sh)
        self.serial_col, self.flag_col = columns(sh, self.header)
        self.rows = []  # (row index, serial text, flag cell)
        for r in range(self.header + 1, sh.nrows):
            self.rows.append((r, cell_text(sh.cell(r, self.serial_col)), sh.cell(r, self.flag_col)))

    def next(self):
        """The first row with a free flag whose serial has no burned row."""
        burned = {s for _, s, f in self.rows if flag_state(f) == "burned"}
        return next((s for _, s, f in self.rows if flag_state(f) == "free" and s not in burned), None)

    def flag(self, serial):
        return next((cell_text(f) for _, s, f in self.rows if s == serial), None)

    def rows_of(self, serial):
        return [r for r, s, _ in self.rows if s == serial]

    def stats(self):
        out = {"rows": len(self.rows), "free": 0, "burned": 0, "empty": 0}
        for _, _, f in self.rows:
            out[flag_state(f)] += 1
        return out

    def mark_kind(self, row):
        """The cell type a mark must leave in the flag cell of `row`: the type the cell held, or
        for a cell with no number or text the type the column's other flags hold, number when
        they disagree or hold none."""
        cell = self.sheet.cell(row, self.flag_col)
        if cell.ctype in (XL_CELL_NUMBER, XL_CELL_TEXT):
            return cell.ctype
        others = {f.ctype for r, _, f in self.rows if r != row and f.ctype in (XL_CELL_NUMBER, XL_CELL_TEXT)}
        return XL_CELL_TEXT if others == {XL_CELL_TEXT} else XL_CELL_NUMBER


def _plain_vars(obj):
    return {k: v for k, v in sorted(vars(obj).items()) if not k.startswith("_") and k != "book"
            and isinstance(v, (int, float, str, bool, tuple, list, type(None)))}


def _deep(obj):
    if isinstance(obj, dict):
        return {k: _deep(v) for k, v in obj.items()}
    if isinstance(obj, (list, tuple)):
        return [_deep(v) for v in obj]
    if hasattr(obj, "__dict__"):
        return {k: _deep(v) for k, v in _plain_vars(obj).items()} | {
            k: _deep(v) for k, v in vars(obj).items()
            if not k.startswith("_") and k != "book" and hasattr(v, "__dict__")}
    return obj


SHEET_FIELDS = ("name", "visibility", "nrows", "ncols", "defcolwidth", "standardwidth", "default_row_height",
                "default_row_height_mismatch", "merged_cells", "show_grid_lines", "panes_are_frozen",
                "first_visible_rowx", "first_visible_colx", "horizontal_page_breaks", "vertical_page_breaks")


def snapshot(path):
    """Everything xlrd sees, as plain data; cells keyed by (sheet index, row, col)."""
    book = open_book(path)
    out = {
        "sheets": [sh.name for sh in book.sheets()],
        "xf": _deep(book.xf_list), "fonts": _deep(book.font_list),
        "formats": {k: _deep(v) for k, v in book.format_map.items()},
        "colours": book.colour_map, "styles": book.style_name_map,
        "names": [_deep(n) for n in book.name_obj_list], "datemode": book.datemode,
    }
    cells = {}
    for i, sh in enumerate(book.sheets()):
        out["sheet%d" % i] = {f: _deep(getattr(sh, f)) for f in SHEET_FIELDS} | {
            "colinfo": _deep(sh.colinfo_map), "rowinfo": _deep(sh.rowinfo_map),
            "notes": {k: (n.text, n.author, n.show) for k, n in sh.cell_note_map.items()},
            "hyperlinks": {k: (h.url_or_path, h.desc) for k, h in sh.hyperlink_map.items()},
        }
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                cells[(i, r, c)] = (cell.ctype, cell.value, cell.xf_index)
    out["cells"] = cells
    return out, book
