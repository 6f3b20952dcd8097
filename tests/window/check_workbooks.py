#!/usr/bin/python3
"""Reads back, with xlrd (an independent reader), every workbook the window's serial tests left
behind: each <case>.xls beside a <case>.expect naming its fixture and the serials that must now
be burned. Exactly those rows' flags may differ from the fixture, and they must read as 1 of
the cell's kind (a number stays a number, a text a text); every other cell stays as it was.

usage: check_workbooks.py FIXTURE_FOLDER RESULT_FOLDER
"""
import glob
import os
import sys
import xlrd

SERIAL, FLAG = "序列号", "标志"
EMPTY = (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)


def cells(sheet):
    return {(r, c): (sheet.cell_type(r, c), sheet.cell_value(r, c))
            for r in range(sheet.nrows) for c in range(sheet.ncols)
            if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY}


def serial_text(ctype, value):
    if ctype == xlrd.XL_CELL_NUMBER and value == int(value):
        return str(int(value))
    return str(value)


def check(fixture, result, burned):
    before, after = xlrd.open_workbook(fixture), xlrd.open_workbook(result)
    problems = []
    if before.sheet_names() != after.sheet_names():
        return [f"sheets {before.sheet_names()} became {after.sheet_names()}"]
    for name in before.sheet_names():
        old, new = cells(before.sheet_by_name(name)), cells(after.sheet_by_name(name))
        allowed = set()
        if name.lower() == "sheet1":
            sheet = before.sheet_by_name(name)
            header = [sheet.cell_value(0, c) for c in range(sheet.ncols)]
            sc, fc = header.index(SERIAL), header.index(FLAG)
            for r in range(1, sheet.nrows):
                if serial_text(sheet.cell_type(r, sc), sheet.cell_value(r, sc)) not in burned:
                    continue
                allowed.add((r, fc))
                ctype, value = new.get((r, fc), (xlrd.XL_CELL_EMPTY, ""))
                was = old.get((r, fc), (xlrd.XL_CELL_EMPTY, ""))[0]
                kind_ok = ctype == was or was in EMPTY
                if not (kind_ok and ((ctype == xlrd.XL_CELL_NUMBER and value == 1) or
                                     (ctype == xlrd.XL_CELL_TEXT and value == "1"))):
                    problems.append(f"{name}!R{r + 1}: flag is {value!r} (kind {ctype}, was {was}), not 1")
            missing = burned - {serial_text(sheet.cell_type(r, sc), sheet.cell_value(r, sc)) for r in range(1, sheet.nrows)}
            if missing:
                problems.append(f"expected burned serials not in the fixture: {sorted(missing)}")
        for key in set(old) | set(new):
            if key not in allowed and old.get(key) != new.get(key):
                problems.append(f"{name}!R{key[0] + 1}C{key[1] + 1}: {old.get(key)} became {new.get(key)}")
    return problems


def main(fixtures, results):
    expects = sorted(glob.glob(os.path.join(results, "*.expect")))
    if not expects:
        print("no workbooks to check")
        return 1
    failed = 0
    for expect in expects:
        with open(expect, encoding="utf-8") as f:
            lines = f.read().splitlines()
        fixture, burned = lines[0], set(lines[1:])
        result = expect[:-len(".expect")] + ".xls"
        problems = check(os.path.join(fixtures, fixture), result, burned)
        status = "ok" if not problems else "FAILED"
        print(f"{os.path.basename(result)} ({fixture}, burned {sorted(burned)}): {status}")
        for p in problems:
            print("   ", p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
