"""Cross-checks `serialbook` against independent readers, driven by fixtures/fixtures.json.

    check_workbooks.py selfcheck                       fixtures vs manifest vs xlrd (no serialbook)
    check_workbooks.py case NAME --serialbook EXE      reads, marks and refusals of one fixture
    check_workbooks.py libreoffice --serialbook EXE    marks read back by LibreOffice
    check_workbooks.py regenerate                      the generator still makes the same content
    check_workbooks.py wine --serialbook EXE.exe       a few cases through wine, on a Chinese path
    check_workbooks.py compare ORIGINAL MARKED SERIAL...   only those serials' flags changed (xlrd)
    check_workbooks.py results FIXTURES RESULTS        the same for each RESULTS/<case>.xls beside its
                                                       <case>.expect (fixture name, burned serials)

Each mode prints what failed and exits 1 on any failure.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from xlrd import XL_CELL_EMPTY, XL_CELL_NUMBER, compdoc

import biff
import structure
from xlmodel import Refused, SerialList, snapshot

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
WINE_CASES = ["x_texts", "lo_formatted", "h_index", "bad_no_sheet1", "bad_missing"]
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
    return ok


def load_manifest():
    with open(os.path.join(FIXTURES, "fixtures.json"), encoding="utf-8") as f:
        return json.load(f)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def has_chinese(text):
    return any("\u4e00" <= ch <= "\u9fff" for ch in text)


class Tool:
    """serialbook, run directly or through a wrapper (wine) that wants Windows paths."""

    def __init__(self, exe, wrapper=None):
        self.cmd = ([wrapper] if wrapper else []) + [exe]
        self.windows = bool(wrapper)

    def __call__(self, command, path, *args):
        if self.windows:
            path = "Z:" + os.path.abspath(path).replace("/", "\\")
        p = subprocess.run(self.cmd + [command, path, *args], capture_output=True, timeout=120)
        out = p.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        return p.returncode, out, p.stderr.decode("utf-8", "replace")


def fresh_copy(src, work, name):
    os.makedirs(work, exist_ok=True)
    dst = os.path.join(work, name)
    shutil.copyfile(src, dst)
    return dst


# ---------------------------------------------------------------------------------------------
# The fixtures themselves

def covers_problems(path, covers):
    kinds = biff.kinds(path)
    stream = biff.workbook_stream(read(path))
    out = []
    for item in covers:
        if item.startswith("straddling"):
            cjk = "CJK" in item
            ok = any(s and any(ord(ch) > 0xFF for ch in t) == cjk for t, s, *_ in biff.sst_strings(stream))
        elif item == "full SST":
            ok = structure.sst_full(stream)
        elif item.startswith("stream ends"):
            below, limit = [int(w) for w in item.split() if w.isdigit()]
            ok = len(stream) == limit - below
        else:
            ok = item in kinds
        if not ok:
            out.append("does not show %s" % item)
    return out


def selfcheck(manifest):
    for name, entry in manifest["good"].items():
        path = os.path.join(FIXTURES, entry["file"])
        model = SerialList(path)
        expect(model.next() == entry["next"], "%s: xlrd finds next %r, manifest %r" % (name, model.next(), entry["next"]))
        expect(model.stats() == entry["stats"], "%s: xlrd stats %s, manifest %s" % (name, model.stats(), entry["stats"]))
        for serial, flag in entry["flags"].items():
            expect(model.flag(serial) == flag, "%s: xlrd flag of %r %r, manifest %r" % (name, serial, model.flag(serial), flag))
        for m in entry["marks"]:
            expect(len(model.rows_of(m["serial"])) == m["rows"], "%s: rows of %r" % (name, m["serial"]))
        for p in covers_problems(path, entry["covers"]):
            failures.append("%s: %s" % (name, p))
        expect(not structure.problems(biff.workbook_stream(read(path))), "%s: structural faults %s" % (
            name, structure.problems(biff.workbook_stream(read(path)))))
    for name, entry in manifest["bad"].items():
        try:
            SerialList(os.path.join(FIXTURES, entry["file"]))
            kind = None
        except Refused as e:
            kind = e.kind
        expect(kind == entry["error"], "%s: xlrd sees %r, manifest says %r" % (name, kind, entry["error"]))


# ---------------------------------------------------------------------------------------------
# serialbook against the manifest and xlrd

def check_reads(tool, name, path, entry, few=False):
    before = read(path)
    rc, out, err = tool("next", path)
    if entry["next"] is None:
        expect(rc == 1 and out == "", "%s: next should find none, got rc=%d %r %s" % (name, rc, out, err))
    else:
        expect(rc == 0 and out == entry["next"] + "\n", "%s: next %r expected, got rc=%d %r %s" % (name, entry["next"], rc, out, err))
    rc, out, err = tool("stats", path)
    got = dict(line.split(": ") for line in out.splitlines() if ": " in line)
    want = {k: str(v) for k, v in entry["stats"].items()}
    want.setdefault("not serials", "0")  # no writer stores a text that cannot be a serial
    expect(rc == 0 and got == want, "%s: stats %s expected, got rc=%d %r %s" % (name, want, rc, out, err))
    flags = list(entry["flags"].items())
    if few:  # one serial, Chinese or quoted where there is one, and one that is absent
        flags = sorted(flags, key=lambda kv: (kv[1] is None, kv[0].isascii() and '"' not in kv[0]))
        flags = flags[:1] + flags[-1:]
    for serial, flag in flags:
        rc, out, err = tool("flag", path, serial)
        if flag is None:
            expect(rc == 1 and out == "", "%s: flag %r should find no row, got rc=%d %r %s" % (name, serial, rc, out, err))
        else:
            same = out[:-1].lower() == flag.lower() if flag in ("TRUE", "FALSE") else out[:-1] == flag
            expect(rc == 0 and out.endswith("\n") and same,
                   "%s: flag %r should be %r, got rc=%d %r %s" % (name, serial, flag, rc, out, err))
    expect(read(path) == before, "%s: reading changed the file" % name)


def other_streams(path):
    doc = compdoc.CompDoc(read(path), logfile=open(os.devnull, "w"))
    return {d.name: doc.get_named_stream(d.name) for d in doc.dirlist
            if d.etype == 2 and d.name not in ("Workbook", "Book")}


def flag_problems(before_path, after_path, serials):
    """What xlrd sees differ between two workbooks beyond the flag cells of `serials`, and what
    is wrong with those cells: each is 1 of the kind the mark must leave, in its old format;
    every other cell, format, width, merge, note and sheet setting, and the container's other
    streams, as they were."""
    problems = []
    model = SerialList(before_path)
    sheet_no, col = model.sheet.number, model.flag_col
    targets = {(sheet_no, r, col): model.mark_kind(r) for s in serials for r in model.rows_of(s)}
    missing = sorted(s for s in set(serials) if not model.rows_of(s))
    if missing:
        problems.append("no row of %s in the original" % missing)
    b, _ = snapshot(before_path)
    a, _ = snapshot(after_path)
    for key in sorted(set(b["cells"]) | set(a["cells"])):
        bc, ac = b["cells"].get(key), a["cells"].get(key)
        if key in targets:
            want = targets[key]
            if ac is None or ac[0] != want or ac[1] != (1.0 if want == XL_CELL_NUMBER else "1"):
                problems.append("flag cell %s: %s expected, got %s" % (key, "number 1" if want == XL_CELL_NUMBER else 'text "1"', ac))
            elif bc and bc[0] != XL_CELL_EMPTY and ac[2] != bc[2]:
                problems.append("flag cell %s lost its format: XF %d became %d" % (key, bc[2], ac[2]))
        elif bc != ac:
            problems.append("cell %s changed: %s became %s" % (key, bc, ac))
    for field in sorted(set(a) | set(b)):
        if field != "cells" and a.get(field) != b.get(field):
            problems.append("%s changed" % field)
    if other_streams(before_path) != other_streams(after_path):
        problems.append("the container's other streams changed")
    return problems


def mark_problems(before_path, after_path, serial):
    """flag_problems, and in the workbook stream every record other than cells and their indexes
    as it was, and no structural fault that was not there."""
    problems = flag_problems(before_path, after_path, [serial])
    bs, as_ = biff.workbook_stream(read(before_path)), biff.workbook_stream(read(after_path))
    if structure.fixed_records(bs) != structure.fixed_records(as_):
        problems.append("records other than cells, their indexes and the shared strings changed")
    new_faults = structure.problems(as_) - structure.problems(bs)
    if new_faults:
        problems.append("structural faults: %s" % sorted(new_faults))
    return problems


def check_marks(tool, name, src, entry, work, few=False):
    marks = entry["marks"]
    if few:
        marks = sorted((m for m in marks if m["rows"]), key=lambda m: m["serial"].isascii() and '"' not in m["serial"])[:1]
    for i, m in enumerate(marks):
        serial, rows = m["serial"], m["rows"]
        path = fresh_copy(src, os.path.join(work, "mark%d" % i), entry["file"])
        rc, out, err = tool("mark", path, serial)
        label = "%s: mark %r" % (name, serial)
        if rows == 0:
            expect(rc == 1 and read(path) == read(src), "%s: should find no row and leave the file, got rc=%d %s" % (label, rc, err))
            continue
        if not expect(rc == 0 and out == "%d\n" % rows, "%s: %d rows expected, got rc=%d %r %s" % (label, rows, rc, out, err)):
            continue
        for p in mark_problems(src, path, serial):
            failures.append("%s: %s" % (label, p))
        expect(sorted(os.listdir(os.path.dirname(path))) == [entry["file"]], "%s: left files behind" % label)
        after = SerialList(path)
        rc, out, _ = tool("flag", path, serial)
        expect(rc == 0 and out == "1\n", "%s: flag afterwards %r" % (label, out))
        if few:
            continue
        rc, out, _ = tool("next", path)
        expect(out == ("%s\n" % after.next() if after.next() is not None else ""), "%s: next afterwards %r, xlrd %r" % (label, out, after.next()))
        marked_once = snapshot(path)[0]
        rc, out, err = tool("mark", path, serial)
        expect(rc == 0 and out == "%d\n" % rows, "%s twice: got rc=%d %r %s" % (label, rc, out, err))
        expect(snapshot(path)[0] == marked_once, "%s twice: the second mark changed the workbook" % label)


def check_bad(tool, name, entry, work, few=False):
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, entry["file"])
    if entry["error"] != "missing":
        fresh_copy(os.path.join(FIXTURES, entry["file"]), work, entry["file"])
    before = read(path) if os.path.exists(path) else None
    for args in (["next"], ["mark", "1001"]) if few else (["next"], ["stats"], ["flag", "1001"], ["mark", "1001"]):
        rc, out, err = tool(args[0], path, *args[1:])
        expect(rc == 2, "%s: %s should fail with 2, got %d %r" % (name, args[0], rc, out))
        expect(has_chinese(err), "%s: %s should explain in Chinese, stderr %r" % (name, args[0], err))
        now = read(path) if os.path.exists(path) else None
        expect(now == before, "%s: %s changed the file" % (name, args[0]))
    expect(sorted(os.listdir(work)) == ([] if before is None else [entry["file"]]), "%s: files left behind" % name)


def case(tool, name, manifest, work, few=False):
    """All checks of one fixture; `few` keeps to a handful of runs of the tool (wine is slow
    to start)."""
    if name in manifest["bad"]:
        return check_bad(tool, name, manifest["bad"][name], work, few)
    entry = manifest["good"][name]
    src = os.path.join(FIXTURES, entry["file"])
    check_reads(tool, name, fresh_copy(src, os.path.join(work, "read"), entry["file"]), entry, few)
    check_marks(tool, name, src, entry, work, few)


# ---------------------------------------------------------------------------------------------
# LibreOffice reads the marked files

def libreoffice(tool, manifest, work):
    import lo
    import odsmodel
    befores, afters = [], []  # (name, path); (name, serial, path, targets)
    for name, entry in manifest["good"].items():
        if not entry["libreoffice"]:
            continue
        src = os.path.join(FIXTURES, entry["file"])
        befores.append((name, fresh_copy(src, work, name + ".xls")))
        model = SerialList(src)
        for i, m in enumerate(m for m in entry["marks"] if m["rows"]):
            after = fresh_copy(src, work, "%s.mark%d.xls" % (name, i))
            rc, out, err = tool("mark", after, m["serial"])
            if expect(rc == 0, "%s: mark %r failed: %s" % (name, m["serial"], err)):
                targets = {(model.sheet.number, r, model.flag_col) for r in model.rows_of(m["serial"])}
                afters.append((name, m["serial"], after, targets))
    paths = [p for _, p in befores] + [p for _, _, p, _ in afters]
    converted = dict(zip(paths, lo.convert(paths, "fods", os.path.join(work, "fods"))))
    before_of = {name: converted[p] for name, p in befores}
    for name, serial, path, targets in afters:
        for p in odsmodel.differences(before_of[name], converted[path], targets):
            failures.append("%s, mark %r (LibreOffice): %s" % (name, serial, p))


# ---------------------------------------------------------------------------------------------

def regenerate(manifest, work):
    out = os.path.join(work, "regenerated")
    subprocess.run([sys.executable, os.path.join(HERE, "make_fixtures.py"), "--out", out], check=True)
    with open(os.path.join(out, "fixtures.json"), encoding="utf-8") as f:
        expect(json.load(f) == manifest, "the manifest the generator writes differs from the committed one")
    for name, entry in manifest["good"].items():
        expect(snapshot(os.path.join(out, entry["file"]))[0] == snapshot(os.path.join(FIXTURES, entry["file"]))[0],
               "%s: the generator now writes different content" % name)
        expect(biff.kinds(os.path.join(out, entry["file"])) == biff.kinds(os.path.join(FIXTURES, entry["file"])),
               "%s: the generator now writes other record kinds" % name)


def wine(tool, manifest, work):
    for name in WINE_CASES:
        case(tool, name, manifest, os.path.join(work, "序列号表", name), few=True)


def compare(original, marked, serials):
    """Prints what is wrong and exits 1; silent when only the flags of `serials` changed."""
    problems = flag_problems(original, marked, serials)
    if problems:
        print("\n".join(problems))
    return 1 if problems else 0


def results(fixtures, folder):
    """Every <case>.xls in `folder` beside a <case>.expect naming its fixture (first line) and
    the serials that must now be burned (the other lines), checked against the fixture."""
    expects = sorted(f for f in os.listdir(folder) if f.endswith(".expect"))
    if not expects:
        print("no workbooks to check in %s" % folder)
        return 1
    for expect_file in expects:
        with open(os.path.join(folder, expect_file), encoding="utf-8") as f:
            fixture, *burned = f.read().splitlines()
        result = expect_file[:-len(".expect")] + ".xls"
        problems = flag_problems(os.path.join(fixtures, fixture), os.path.join(folder, result), burned)
        print("%s (%s, burned %s): %s" % (result, fixture, sorted(burned), "FAILED" if problems else "ok"))
        for p in problems:
            print("   ", p)
        failures.extend(problems)
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "compare":
        return compare(sys.argv[2], sys.argv[3], sys.argv[4:])
    if len(sys.argv) > 1 and sys.argv[1] == "results":
        return results(sys.argv[2], sys.argv[3])
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["selfcheck", "case", "libreoffice", "regenerate", "wine"])
    ap.add_argument("name", nargs="?")
    ap.add_argument("--serialbook")
    ap.add_argument("--wrapper", help="runs the tool, e.g. scripts/wine-run.sh")
    args = ap.parse_args()
    manifest = load_manifest()
    tool = Tool(args.serialbook, args.wrapper) if args.serialbook else None
    work = tempfile.mkdtemp(prefix="brasklet-wb-")
    try:
        if args.mode == "selfcheck":
            selfcheck(manifest)
        elif args.mode == "case":
            case(tool, args.name, manifest, os.path.join(work, args.name))
        elif args.mode == "libreoffice":
            libreoffice(tool, manifest, work)
        elif args.mode == "regenerate":
            regenerate(manifest, work)
        else:
            wine(tool, manifest, work)
    finally:
        shutil.rmtree(work, True)
    for f in failures:
        print("FAIL", f)
    print("%s: %d failure(s)" % (args.mode + (" " + args.name if args.name else ""), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
