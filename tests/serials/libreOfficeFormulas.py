"""Opens workbooks before and after marking in LibreOffice (headless), as flat ODS with their
formulas, and checks that the only change is the flags of the given serials' rows, now 1 in their
old style: every other cell keeps its value, its formula and its style. Uses the workbook
cross-checks' LibreOffice and ODS readers (tests/workbooks).

Usage: /usr/bin/python3 libreOfficeFormulas.py OUTDIR ORIGINAL MARKED SERIAL...  (prints the differences)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workbooks"))
import lo  # noqa: E402
import odsmodel  # noqa: E402
from xlmodel import SerialList  # noqa: E402

out, original, marked, serials = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
model = SerialList(original)
targets = {(model.sheet.number, r, model.flag_col) for s in serials for r in model.rows_of(s)}
before, after = lo.convert([original, marked], "fods", out)
problems = odsmodel.differences(before, after, targets)
if not targets:
    problems.append("no row of %s found" % serials)
if problems:
    print("\n".join(problems))
sys.exit(1 if problems else 0)
