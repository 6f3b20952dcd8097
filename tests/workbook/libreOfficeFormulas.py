"""Opens workbooks before and after marking in LibreOffice (headless), as flat ODS with their
formulas, and checks that the only change is the flags of the given serials' rows, now 1 in their
old style: every other cell keeps its value, its formula and its style. Uses the workbook
cross-checks' LibreOffice and ODS readers (tests/workbooks). One start of LibreOffice converts
every pair; the files' names must differ.

Usage: /usr/bin/python3 libreOfficeFormulas.py OUTDIR ORIGINAL MARKED SERIAL... [-- ORIGINAL MARKED SERIAL...]...
(prints the differences, each after its original's name)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workbooks"))
import lo  # noqa: E402
import odsmodel  # noqa: E402
from xlmodel import SerialList  # noqa: E402

out, rest = sys.argv[1], sys.argv[2:]
groups = []
while rest:
    group = rest[:rest.index("--")] if "--" in rest else rest
    rest = rest[len(group) + 1:]
    groups.append((group[0], group[1], group[2:]))
converted = lo.convert([p for original, marked, _ in groups for p in (original, marked)], "fods", out)
problems = []
for i, (original, marked, serials) in enumerate(groups):
    model = SerialList(original)
    targets = {(model.sheet.number, r, model.flag_col) for s in serials for r in model.rows_of(s)}
    found = odsmodel.differences(converted[2 * i], converted[2 * i + 1], targets)
    if not targets:
        found.append("no row of %s found" % serials)
    problems += ["%s: %s" % (original, p) for p in found]
if problems:
    print("\n".join(problems))
sys.exit(1 if problems else 0)
