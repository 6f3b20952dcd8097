"""Times serialbook on two generated .xlsx lists, the largest sheet Excel holds (a header and
1,048,575 rows) and one as long as the largest .xls (a header and 65,535 rows), against peers
measured in the same run, and prints ratios. As in bench.py, every side is a whole process, each
time is a median with a warm page cache, and peak memory is the max RSS /usr/bin/time reports.

- next vs openpyxl's read-only load of the serial and flag columns over every row: next judges a
  free row's serial by all its rows, so it reads to the end, and so does the peer (the burned
  serials gathered, then the first free row whose serial is not among them);
- next vs `unzip -p` of the sheet part alone to /dev/null: the inflate no reader can skip;
- mark (under the lock, as serialbook does it) vs bench_rezip: the file copied and flushed, the
  sheet part inflated and deflated again at the mark's zlib level;
- peak memory of next and mark per byte of file on both lists: flat (not growing) as the
  uncompressed sheet grows.

    /usr/bin/python3 bench_xlsx.py --serialbook build/host/tools/serialbook \
        --rezip build/host/bench/bench_rezip --work build/bench
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

import make_xlsx
from bench import median, peak_memory

RUNS = {make_xlsx.SMALL: 11, make_xlsx.BIG: 5}
OPENPYXL_RUNS = {make_xlsx.SMALL: 3, make_xlsx.BIG: 1}
OPENPYXL_NEXT = """
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sh = next(s for s in book.worksheets if s.title.lower() == "sheet1")
head = next(sh.iter_rows(max_row=1, values_only=True))
sc, fc = head.index("序列号"), head.index("标志")
lo = min(sc, fc)
text = lambda v: str(int(v)) if isinstance(v, float) and v.is_integer() else str(v)
burned, free = set(), []
for row in sh.iter_rows(min_row=2, min_col=lo + 1, max_col=max(sc, fc) + 1, values_only=True):
    serial, flag = row[sc - lo], row[fc - lo]
    if serial is None or serial == "" or flag is None or flag == "":
        continue
    if flag == 1 or flag == "1":
        burned.add(text(serial))
    else:
        free.append(text(serial))
print(next((s for s in free if s not in burned), ""))
"""
NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def report(what, ratio, goal, ok=None, digits=2):
    verdict = "(no goal)" if ok is None else "goal %-6s %s" % (goal, "ok" if ok else "MISSED")
    print("%-60s %8.*f   %s" % (what, digits, ratio, verdict))


def mark_level(root):
    """The zlib level the mark deflates at, read from its source so the peer follows it."""
    source = open(os.path.join(root, "workbook", "xlsx", "parallelDeflate.cpp"), encoding="utf-8").read()
    found = re.search(r"deflateInit2\(&\w+,\s*(\w+)", source)
    named = {"Z_DEFAULT_COMPRESSION": -1, "Z_BEST_SPEED": 1, "Z_BEST_COMPRESSION": 9, "Z_NO_COMPRESSION": 0}
    if not found or not (found.group(1) in named or found.group(1).isdigit()):
        sys.exit("parallelDeflate.cpp: the mark's deflate level not found")
    return named.get(found.group(1)) if found.group(1) in named else int(found.group(1))


def sheet_part(path):
    """(name, raw deflate offset, deflated size, inflated size) of the part of the sheet named sheet1."""
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rid = next(s.get("{%s}id" % NS["r"]) for s in book.iterfind("m:sheets/m:sheet", NS)
                   if s.get("name").lower() == "sheet1")
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = next(r.get("Target") for r in rels.iterfind("p:Relationship", NS) if r.get("Id") == rid)
        name = target.lstrip("/") if target.startswith("/") else "xl/" + target
        info = z.getinfo(name)
    assert info.compress_type == zipfile.ZIP_DEFLATED, info
    with open(path, "rb") as f:
        f.seek(info.header_offset)
        local = f.read(30)
    name_len, extra_len = struct.unpack("<HH", local[26:30])
    return name, info.header_offset + 30 + name_len + extra_len, info.compress_size, info.file_size


def measure(args, level, rows):
    book = os.path.join(args.work, "bench-%d.xlsx" % rows)
    made = None
    if not os.path.exists(book):
        start = time.perf_counter()
        subprocess.run([sys.executable, make_xlsx.__file__, book + ".part", str(rows)], check=True)
        os.replace(book + ".part", book)
        made = time.perf_counter() - start
    copy = os.path.join(args.work, "bench-%d-copy.xlsx" % rows)
    fresh = lambda: shutil.copyfile(book, copy)
    want = str(make_xlsx.serial(make_xlsx.first_free(rows)))
    part, offset, packed, plain = sheet_part(book)
    runs = RUNS[rows]
    m = {"rows": rows, "made": made, "size": os.path.getsize(book), "sheet": plain, "runs": runs}

    m["next"], out = median([args.serialbook, "next", book], runs=runs)
    assert out.decode().strip() == want, out
    m["openpyxl"], out = median([sys.executable, "-c", OPENPYXL_NEXT, book], runs=OPENPYXL_RUNS[rows])
    assert out.decode().strip() == want, out
    m["unzip"], _ = median(["unzip", "-p", book, part], runs=runs, quiet=True)
    m["mark"], out = median([args.serialbook, "mark", copy, want], prepare=fresh, runs=runs)
    assert out.decode().strip() == "1", out
    m["marked"] = os.path.getsize(copy)
    after = subprocess.run([args.serialbook, "next", copy], stdout=subprocess.PIPE, check=True).stdout
    assert after.decode().strip() == str(make_xlsx.serial(make_xlsx.first_free(rows) + 1)), after
    m["rezip"], _ = median([args.rezip, book, copy, str(offset), str(packed), str(level)], runs=runs, quiet=True)
    m["rss next"] = peak_memory([args.serialbook, "next", book])
    m["rss mark"] = peak_memory([args.serialbook, "mark", copy, want], prepare=fresh)
    os.remove(copy)
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--serialbook", required=True)
    ap.add_argument("--rezip", required=True, help="bench_rezip: the mark's peer")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    level = mark_level(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    load_before = os.getloadavg()
    small, big = (measure(args, level, rows) for rows in (make_xlsx.SMALL, make_xlsx.BIG))
    load_after = os.getloadavg()

    print(".xlsx lists made by openpyxl (write-only), number serials, the last 1%% free; load average "
          "%.1f before, %.1f after; %d cores" % (load_before[0], load_after[0], os.cpu_count()))
    for m in (small, big):
        print("%9d rows: %.1f MB file, sheet part %.1f MB inflated%s; medians of %d runs (openpyxl: %d)"
              % (m["rows"], m["size"] / 1e6, m["sheet"] / 1e6,
                 ", made in %.0f s" % m["made"] if m["made"] is not None else "", m["runs"],
                 OPENPYXL_RUNS[m["rows"]]))
        print("           next %.0f ms, openpyxl %.0f ms, unzip -p %.0f ms; mark %.0f ms, copy+inflate+deflate "
              "%.0f ms; peak memory next %.1f MB, mark %.1f MB"
              % (m["next"] * 1e3, m["openpyxl"] * 1e3, m["unzip"] * 1e3, m["mark"] * 1e3, m["rezip"] * 1e3,
                 m["rss next"] / 1e6, m["rss mark"] / 1e6))
    for m in (small, big):
        rows = "%d rows" % m["rows"]
        report("next: openpyxl time / serialbook time, " + rows, m["openpyxl"] / m["next"], ">= 20",
               m["openpyxl"] / m["next"] >= 20)
        report("next: serialbook time / unzip -p of the sheet, " + rows, m["next"] / m["unzip"], "<= 2",
               m["next"] / m["unzip"] <= 2)
        report("mark: serialbook time / copy+inflate+deflate, " + rows, m["mark"] / m["rezip"], "<= 1.5",
               m["mark"] / m["rezip"] <= 1.5)
        report("mark: marked file size / original, " + rows, m["marked"] / m["size"], None, digits=4)
        for what in ("next", "mark"):
            report("%s: peak memory / file size, %s" % (what, rows), m["rss " + what] / m["size"], None)
    # Memory that follows the file, not the inflated sheet: peak memory per byte of file must not
    # grow as the sheet grows many times over.
    sheet_ratio = big["sheet"] / small["sheet"]
    print("the sheet part inflated: %d rows / %d rows = %.1f (the file: %.1f)"
          % (big["rows"], small["rows"], sheet_ratio, big["size"] / small["size"]))
    for what in ("next", "mark"):
        ratio = (big["rss " + what] / big["size"]) / (small["rss " + what] / small["size"])
        report("%s: peak memory / file size, %d rows against %d rows" % (what, big["rows"], small["rows"]),
               ratio, "<= 1.5", ratio <= 1.5)


if __name__ == "__main__":
    main()
