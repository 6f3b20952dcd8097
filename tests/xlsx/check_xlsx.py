"""Cross-checks the .xlsx engine (through xlsx_probe) against independent readers, over the
fixtures make_xlsx_fixtures.py wrote: xlrd reads each fixture's peer and the same rules give the
expected answers; every mark is read back by xlrd (only the serial's flags changed, to 1), by
zipfile (every entry but the sheet part the same stored bytes, headers and CRC) and as XML (the
sheet part differs only in the flag cells of the serial's rows). Bad inputs must be refused with
their cause, and nothing written.

    /usr/bin/python3 check_xlsx.py FIXTURES PROBE [EMULATOR]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

import xlrd

import zipkit

problems = []


def problem(fixture, what):
    problems.append("%s: %s" % (fixture, what))


# ---------------------------------------------------------------------------------------------
# The list's rules over what xlrd reads

def plain_number(x):
    """Whole numbers as their exact digits, others as the shortest text that reads back alike."""
    if float(x).is_integer():
        return str(int(x))
    return format(Decimal(repr(float(x))), "f")


def value(sheet, r, c):
    if c >= sheet.row_len(r):
        return None
    cell = sheet.cell(r, c)
    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK, xlrd.XL_CELL_ERROR):
        return None
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return float(cell.value)
    return cell.value


def text(v):
    return v if isinstance(v, str) else plain_number(v)


def is_serial_text(s):
    return s != "" and "\0" not in s and not any(0xD800 <= ord(c) < 0xE000 for c in s)


def expected(path):
    """{"next", "stats", "rows"} as the engine should answer, from xlrd's reading of `path`."""
    book = xlrd.open_workbook(path)
    sheet = next(s for s in book.sheets() if s.name.lower() == "sheet1")
    header = next(r for r in range(sheet.nrows)
                  if any(value(sheet, r, c) not in (None, "") for c in range(sheet.row_len(r))))
    names = [text(value(sheet, header, c)).strip(" \t\r\n") if value(sheet, header, c) is not None else ""
             for c in range(sheet.row_len(header))]
    serial_col, flag_col = names.index("序列号"), names.index("标志")
    rows, not_serials = [], 0
    for r in range(header + 1, sheet.nrows):
        serial = value(sheet, r, serial_col)
        if serial in (None, ""):
            continue
        if isinstance(serial, str) and not is_serial_text(serial):
            not_serials += 1
            continue
        flag = value(sheet, r, flag_col)
        flag_text = "" if flag is None else text(flag)
        state = "empty" if flag_text == "" else "burned" if flag == 1 or flag == "1" else "free"
        rows.append([text(serial), flag_text, state])
    burned = {s for s, _, state in rows if state == "burned"}
    free = [s for s, _, state in rows if state == "free" and s not in burned]
    stats = [len(rows)] + [sum(1 for row in rows if row[2] == k) for k in ("free", "burned", "empty")] + [not_serials]
    return {"next": free[0] if free else None, "stats": stats, "rows": rows}


def asked(answers, serial):
    mine = [row for row in answers["rows"] if row[0] == serial]
    status = "absent" if not mine else "burned" if any(r[2] == "burned" for r in mine) else "free"
    return {"serial": serial, "flag": mine[0][1] if mine else None, "status": status, "count": len(mine)}


# ---------------------------------------------------------------------------------------------
# The probe

class Probe:
    def __init__(self, exe, emulator):
        self.cmd = ([emulator] if emulator else []) + [exe]

    def __call__(self, *args):
        run = subprocess.run(self.cmd + list(args), capture_output=True, timeout=600)
        out = run.stdout.decode("utf-8", "surrogateescape")
        try:
            return json.loads(out)
        except ValueError:
            return {"error": "unreadable answer (exit %d): %s %s" % (run.returncode, out[:300], run.stderr[:300])}


# ---------------------------------------------------------------------------------------------
# What a mark may change

CELL = re.compile(r"<(?:\w+:)?c\b[^>]*?(?:/>|>.*?</(?:\w+:)?c>)", re.S)
ROW = re.compile(r"<(?:\w+:)?row\b([^>]*?)(?:/>|>(.*?)</(?:\w+:)?row>)", re.S)
REF = re.compile(r'\br="\$?([A-Z]+)\$?(\d*)"')


def cells(xml):
    """[((row, col), start, end)] of every cell, rows and columns counted as the format says."""
    out, row = [], 0
    for m in ROW.finditer(xml):
        r = re.search(r'\br="(\d+)"', m.group(1))
        row = int(r.group(1)) if r else row + 1
        col = -1
        if m.group(2) is None:
            continue
        base = m.start(2)
        for c in CELL.finditer(m.group(2)):
            ref = REF.search(c.group(0).split(">", 1)[0])
            if ref:
                col = 0
                for ch in ref.group(1):
                    col = col * 26 + ord(ch) - 64
                col -= 1
            else:
                col += 1
            out.append(((row, col), base + c.start(), base + c.end()))
    return out


def without(xml, places):
    kept, at = [], 0
    for place, start, end in cells(xml):
        if place in places:
            kept.append(xml[at:start])
            at = end
    kept.append(xml[at:])
    return "".join(kept)


def xlrd_places(path, serial):
    """The (row, col) of the flag cells of `serial`'s rows, 1-based rows as in the XML."""
    book = xlrd.open_workbook(path)
    sheet = next(s for s in book.sheets() if s.name.lower() == "sheet1")
    header = next(r for r in range(sheet.nrows)
                  if any(value(sheet, r, c) not in (None, "") for c in range(sheet.row_len(r))))
    names = [str(value(sheet, header, c) or "").strip() for c in range(sheet.row_len(header))]
    serial_col, flag_col = names.index("序列号"), names.index("标志")
    places = set()
    for r in range(header + 1, sheet.nrows):
        v = value(sheet, r, serial_col)
        if v not in (None, "") and text(v) == serial:
            places.add((r + 1, flag_col))
    return places


def check_mark(name, before, after, serial, peer_readable):
    was, now = zipkit.raw_entries(before), zipkit.raw_entries(after)
    if list(was) != list(now):
        problem(name, "%s: the entries changed: %s -> %s" % (serial, list(was), list(now)))
        return
    changed = [n for n in was if was[n] != now[n]]
    if len(changed) != 1 or "worksheets/" not in changed[0]:
        problem(name, "%s: entries other than one sheet changed: %s" % (serial, changed))
        return
    sheet = changed[0]
    import zipfile
    with zipfile.ZipFile(before) as z:
        old = z.read(sheet).decode("utf-8-sig")
    with zipfile.ZipFile(after) as z:
        new = z.read(sheet).decode("utf-8-sig")
    if peer_readable:
        places = xlrd_places(before, serial)
        if without(old, places) != without(new, places):
            problem(name, "%s: the sheet part changed outside the serial's flag cells" % serial)
        # xlrd sees the serial's flags as 1 and everything else as it was.
        b, a = xlrd.open_workbook(before), xlrd.open_workbook(after)
        for sb, sa in zip(b.sheets(), a.sheets()):
            for r in range(max(sb.nrows, sa.nrows)):
                for c in range(max(sb.ncols, sa.ncols)):
                    vb = sb.cell_value(r, c) if r < sb.nrows and c < sb.row_len(r) else ""
                    va = sa.cell_value(r, c) if r < sa.nrows and c < sa.row_len(r) else ""
                    if sb.name.lower() == "sheet1" and (r + 1, c) in places:
                        if va not in (1, "1"):
                            problem(name, "%s: flag at %s reads %r after the mark" % (serial, (r + 1, c), va))
                    elif vb != va:
                        problem(name, "%s: %s!%s changed: %r -> %r" % (serial, sb.name, (r, c), vb, va))


# ---------------------------------------------------------------------------------------------

def readable(path):
    try:
        expected(path)
        return True
    except Exception:
        return False


def check_good(probe, folder, work, name, entry):
    path = os.path.join(folder, name + ".xlsx")
    peer = os.path.join(folder, entry["peer"])
    want = expected(peer)
    self_readable = peer == path or readable(path)
    if peer != path and self_readable and expected(path) != want:
        problem(name, "xlrd reads it unlike its peer (the generator's fault)")
    got = probe("read", path)
    if got != want:
        problem(name, "read: engine %s, xlrd %s" % (json.dumps(got, ensure_ascii=False)[:600],
                                                   json.dumps(want, ensure_ascii=False)[:600]))
    serials = sorted({row[0] for row in want["rows"]}) + ["absent", "", " A-1001", "1003.0", "1.0E3"]
    want_asked = [asked(want, s) for s in serials]
    got_asked = probe("ask", path, *serials)
    if got_asked != want_asked:
        diff = [(g, w) for g, w in zip(got_asked if isinstance(got_asked, list) else [got_asked], want_asked) if g != w]
        problem(name, "ask: %s" % json.dumps(diff[:3], ensure_ascii=False))
    current = os.path.join(work, name + "-0.xlsx")
    shutil.copyfile(path, current)
    for i, serial in enumerate(entry["marks"], 1):
        before_answers = expected(current) if self_readable else None
        out = os.path.join(work, "%s-%d.xlsx" % (name, i))
        got = probe("mark", current, serial, out)
        if serial in entry["mark_errors"]:
            if entry["mark_errors"][serial] not in got.get("error", "") or os.path.exists(out):
                problem(name, "mark %s: %s, wanted the refusal %s" % (serial, got, entry["mark_errors"][serial]))
            continue
        if "error" in got:
            problem(name, "mark %s: %s" % (serial, got["error"]))
            continue
        if before_answers:
            a = asked(before_answers, serial)
            wanted = {"rows": a["count"], "status": a["status"], "firstFlag": a["flag"],
                      "changed": any(r[0] == serial and r[2] != "burned" for r in before_answers["rows"])}
            if got != wanted:
                problem(name, "mark %s: engine %s, xlrd %s" % (serial, got, wanted))
        if not got.get("changed"):
            continue
        check_mark(name, current, out, serial, self_readable)
        if self_readable:
            after = expected(out)
            if probe("read", out) != after:
                problem(name, "after marking %s the engine reads it unlike xlrd" % serial)
            if asked(after, serial)["status"] != "burned":
                problem(name, "after marking %s xlrd does not see it burned" % serial)
        current = out


def check_bad(probe, folder, work, name, entry):
    path = os.path.join(folder, name + ".xlsx")
    for args in (["read", path], ["mark", path, "A-1001", os.path.join(work, name + "-marked.xlsx")]):
        got = probe(*args)
        if entry["error"] not in got.get("error", ""):
            problem(name, "%s: %s, wanted the cause %s" % (args[0], got, entry["error"]))
    if os.path.exists(os.path.join(work, name + "-marked.xlsx")):
        problem(name, "a refused mark wrote a file")


def main():
    folder, exe = sys.argv[1], sys.argv[2]
    probe = Probe(exe, sys.argv[3] if len(sys.argv) > 3 else None)
    with open(os.path.join(folder, "fixtures.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    only = os.environ.get("XLSX_ONLY")
    work = tempfile.mkdtemp(prefix="xlsx-check-")
    try:
        for name, entry in sorted(manifest.items()):
            if only and name != only:
                continue
            try:
                (check_bad if "error" in entry else check_good)(probe, folder, work, name, entry)
            except Exception as e:  # a fixture xlrd or the check itself cannot take is a problem too
                problem(name, "%s: %s" % (type(e).__name__, e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print(p)
    print("%d fixtures, %d problems" % (len(manifest), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
