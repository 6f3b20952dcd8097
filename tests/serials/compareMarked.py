"""Reads a workbook before and after marking with xlrd, a reader independent of the engine, and
checks that the only change is the flags of the given serials' rows, now 1 with their format
kept: every other cell of every sheet keeps its type, value and format; column widths and
merged cells stay.

Usage: /usr/bin/python3 compareMarked.py ORIGINAL MARKED SERIAL...  (prints the differences)"""
import sys

import xlrd

original, marked, serials = sys.argv[1], sys.argv[2], set(sys.argv[3:])
before = xlrd.open_workbook(original, formatting_info=True)
after = xlrd.open_workbook(marked, formatting_info=True)
problems = []


def text(cell):
    if cell.ctype == xlrd.XL_CELL_NUMBER and cell.value == int(cell.value) and abs(cell.value) < 1e15:
        return str(int(cell.value))
    return str(cell.value) if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT) else ""


def cell(sheet, r, c):
    return sheet.cell(r, c) if r < sheet.nrows and c < sheet.ncols else xlrd.sheet.Cell(xlrd.XL_CELL_EMPTY, "", 0)


def flag_cells(sheet):
    """(row, column) of the flag of every row whose serial is being marked."""
    if sheet.name.lower() != "sheet1":
        return set()
    header = next(r for r in range(sheet.nrows) if any(c.ctype not in (0, 5, 6) and c.value != "" for c in sheet.row(r)))
    names = [str(c.value).strip() for c in sheet.row(header)]
    serial_col, flag_col = names.index("序列号"), names.index("标志")
    return {(r, flag_col) for r in range(header + 1, sheet.nrows) if text(cell(sheet, r, serial_col)) in serials}


if before.sheet_names() != after.sheet_names():
    problems.append("sheet names differ")
for old, new in zip(before.sheets(), after.sheets()):
    flags = flag_cells(old)
    for r in range(max(old.nrows, new.nrows)):
        for c in range(max(old.ncols, new.ncols)):
            a, b = cell(old, r, c), cell(new, r, c)
            if (r, c) in flags:
                if (b.ctype, b.value) not in ((xlrd.XL_CELL_NUMBER, 1.0), (xlrd.XL_CELL_TEXT, "1")):
                    problems.append("%s!%d,%d: flag is %r" % (old.name, r, c, b.value))
                if a.ctype != xlrd.XL_CELL_EMPTY and a.xf_index != b.xf_index:
                    problems.append("%s!%d,%d: flag format changed" % (old.name, r, c))
            elif (a.ctype, a.value, a.xf_index) != (b.ctype, b.value, b.xf_index):
                problems.append("%s!%d,%d: %r became %r" % (old.name, r, c, a, b))
    if sorted(old.merged_cells) != sorted(new.merged_cells):
        problems.append("%s: merged cells differ" % old.name)
    widths = lambda s: {k: (v.width, v.hidden, v.xf_index) for k, v in s.colinfo_map.items()}
    if widths(old) != widths(new):
        problems.append("%s: column widths differ" % old.name)
    if not flags and old.name.lower() == "sheet1" and serials:
        problems.append("no row of %s found" % serials)
if problems:
    print("\n".join(problems))
sys.exit(1 if problems else 0)
