"""Times serialbook on generated .xlsx lists, the largest sheet Excel holds (a header and
1,048,575 rows) and one as long as the largest .xls (a header and 65,535 rows), against the
limits of what it does and against peers, in one run, and prints ratios with their goals. As in
bench.py, every side is a whole process timed as timing.py says (each pair of commands run in
turn, each side at its fastest run; a warm page cache), and peak memory is the max RSS
/usr/bin/time reports. The limits, measured here and now:

- next vs bench_inflate: the sheet part's deflated bytes inflated by zlib in a tight loop, the
  one thing no reader of the sheet can skip;
- mark (under the lock, as serialbook does it) vs bench_inflate's rewrite: the file copied and
  flushed, the sheet part inflated once and deflated once at the mark's zlib level, on one core;
- status vs next: both read the whole sheet.

Peers: openpyxl's read-only load of the serial and flag columns over every row (next judges a
free row's serial by all its rows, so it reads to the end, and so does the peer: the burned
serials gathered, then the first free row whose serial is not among them); SheetJS's, where node
finds it (sheetjs.py), a line without a goal; `unzip -p` of the
sheet part to /dev/null, a line without a goal (Debian's unzip inflates several times slower
than zlib). And: how next and mark grow from 1,000 to 1,048,575 rows, and peak memory per byte
of file, flat as the uncompressed sheet grows.

    /usr/bin/python3 bench_xlsx.py --serialbook build/host/tools/serialbook \
        --inflate build/host/bench/bench_inflate --work build/bench
"""
import argparse
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

import make_xlsx
import sheetjs
from timing import Command, Pair, absent, at_least, at_most, fastest, fresh_copy, growth, output, peak_memory, report

RUNS = {make_xlsx.SMALL: 21, make_xlsx.BIG: 5}
OPENPYXL_RUNS = {make_xlsx.SMALL: 3, make_xlsx.BIG: 1}  # and SheetJS's
GROWTH_ROWS = (1000, 8000, make_xlsx.SMALL, make_xlsx.BIG)
GROWTH_RUNS = 7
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


def mark_level(root):
    """The zlib level the mark deflates at, read from its source so the peer follows it."""
    source = open(os.path.join(root, "workbook", "xlsx", "parallelDeflate.cpp"), encoding="utf-8").read()
    found = re.search(r"deflateInit2\(&\w+,\s*(\w+)", source)
    named = {"Z_DEFAULT_COMPRESSION": -1, "Z_BEST_SPEED": 1, "Z_BEST_COMPRESSION": 9, "Z_NO_COMPRESSION": 0}
    if not found or not (found.group(1) in named or found.group(1).isdigit()):
        sys.exit("parallelDeflate.cpp: the mark's deflate level not found")
    return str(named.get(found.group(1)) if found.group(1) in named else int(found.group(1)))


def sheet_part(path):
    """The name of the part of the sheet named sheet1, and its inflated size."""
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rid = next(s.get("{%s}id" % NS["r"]) for s in book.iterfind("m:sheets/m:sheet", NS)
                   if s.get("name").lower() == "sheet1")
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = next(r.get("Target") for r in rels.iterfind("p:Relationship", NS) if r.get("Id") == rid)
        name = target.lstrip("/") if target.startswith("/") else "xl/" + target
        info = z.getinfo(name)
    assert info.compress_type == zipfile.ZIP_DEFLATED, info
    return name, info.file_size


def workbook(work, rows):
    """The generated list of `rows` rows, made once and kept; and the seconds making it took."""
    path = os.path.join(work, "bench-%d.xlsx" % rows)
    made = None
    if not os.path.exists(path):
        start = time.perf_counter()
        subprocess.run([sys.executable, make_xlsx.__file__, path + ".part", str(rows)], check=True)
        os.replace(path + ".part", path)
        made = time.perf_counter() - start
    return path, made


def measure(args, level, rows):
    book, made = workbook(args.work, rows)
    copy = os.path.join(args.work, "bench-%d-copy.xlsx" % rows)
    flushed = os.path.join(args.work, "bench-%d-limit.xlsx" % rows)
    want = str(make_xlsx.serial(make_xlsx.first_free(rows)))
    part, plain = sheet_part(book)
    runs = RUNS[rows]
    sb = args.serialbook
    m = {"rows": rows, "made": made, "size": os.path.getsize(book), "sheet": plain, "runs": runs}

    nxt = Command([sb, "next", book])
    status = Command([sb, "status", book, want])
    mark = Command([sb, "mark", copy, want], prepare=fresh_copy(book, copy))
    assert output(nxt).strip() == want
    assert output(status).strip() == "free"
    assert output(mark).strip() == "1"
    m["marked"] = os.path.getsize(copy)
    assert output(Command([sb, "next", copy])).strip() == str(make_xlsx.serial(make_xlsx.first_free(rows) + 1))
    assert int(output(Command([args.inflate, book, part]))) == plain

    m["inflate"] = Pair(nxt, Command([args.inflate, book, part]), runs)
    m["status"] = Pair(status, nxt, runs)
    m["unzip"] = Pair(nxt, Command(["unzip", "-p", book, part]), runs)
    m["rezip"] = Pair(mark, Command([args.inflate, book, part, flushed, level], prepare=absent(flushed)), runs)
    m["openpyxl"] = Pair(Command([sys.executable, "-c", OPENPYXL_NEXT, book], expect=want), nxt,
                         OPENPYXL_RUNS[rows], warm=False)
    if sheetjs.present():
        m["SheetJS"] = Pair(sheetjs.next_free(book, want), nxt, OPENPYXL_RUNS[rows], warm=False)
    m["rss next"] = peak_memory(nxt)
    m["rss mark"] = peak_memory(mark)
    os.remove(copy)
    os.remove(flushed)
    return m


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--serialbook", required=True)
    ap.add_argument("--inflate", required=True, help="bench_inflate: the sheet part inflated (and deflated)")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    level = mark_level(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    load_before = os.getloadavg()
    small, big = (measure(args, level, rows) for rows in (make_xlsx.SMALL, make_xlsx.BIG))
    books = {rows: workbook(args.work, rows)[0] for rows in GROWTH_ROWS}
    copy = os.path.join(args.work, "bench-growth-copy.xlsx")
    grow_next = fastest([Command([args.serialbook, "next", books[r]]) for r in GROWTH_ROWS], GROWTH_RUNS)
    grow_mark = fastest([Command([args.serialbook, "mark", copy, make_xlsx.serial(make_xlsx.first_free(r))],
                                 prepare=fresh_copy(books[r], copy)) for r in GROWTH_ROWS], GROWTH_RUNS)
    os.remove(copy)
    load_after = os.getloadavg()

    print(".xlsx lists made by openpyxl (write-only), number serials, the last 1%% free; load average "
          "%.1f before, %.1f after; %d cores" % (load_before[0], load_after[0], os.cpu_count()))
    for m in (small, big):
        print("%9d rows: %.1f MB file, sheet part %.1f MB inflated%s; the fastest of %d runs in turn (openpyxl: %d)"
              % (m["rows"], m["size"] / 1e6, m["sheet"] / 1e6,
                 ", made in %.0f s" % m["made"] if m["made"] is not None else "", m["runs"],
                 OPENPYXL_RUNS[m["rows"]]))
        print("           next %.1f ms, status %.1f ms, inflate %.1f ms, unzip -p %.1f ms, openpyxl %.0f ms; "
              "mark %.1f ms, copy+inflate+deflate %.1f ms; peak memory next %.1f MB, mark %.1f MB"
              % (m["inflate"].a * 1e3, m["status"].a * 1e3, m["inflate"].b * 1e3, m["unzip"].b * 1e3,
                 m["openpyxl"].a * 1e3, m["rezip"].a * 1e3, m["rezip"].b * 1e3,
                 m["rss next"] / 1e6, m["rss mark"] / 1e6))
    for m in (small, big):
        rows = "%d rows" % m["rows"]
        at_most("next: serialbook time / zlib inflate of the sheet, " + rows, m["inflate"].ratio, 2.5)
        at_most("mark: serialbook time / copy+inflate+deflate, " + rows, m["rezip"].ratio, 1.5)
        at_most("status: serialbook time / next, " + rows, m["status"].ratio, 1.1)
        at_least("next: openpyxl time / serialbook time, " + rows, m["openpyxl"].ratio, 20)
        if "SheetJS" in m:
            report("next: SheetJS time / serialbook time, " + rows, m["SheetJS"].ratio, digits=1)
        else:
            print("next: SheetJS is not here (node's xlsx module), " + rows)
        report("next: serialbook time / unzip -p of the sheet, " + rows, m["unzip"].ratio)
        report("mark: marked file size / original, " + rows, m["marked"] / m["size"], digits=4)
    growth("next", GROWTH_ROWS, grow_next, 1.5)
    growth("mark", GROWTH_ROWS, grow_mark, 1.5)
    # Memory that follows the file, not the inflated sheet: on the long list, where the file
    # outweighs the program itself, within a small multiple of the file; and per byte of file not
    # growing as the sheet grows many times over.
    for what, limit in (("next", 1.6), ("mark", 3.5)):
        report("%s: peak memory / file size, %d rows" % (what, small["rows"]), small["rss " + what] / small["size"])
        at_most("%s: peak memory / file size, %d rows" % (what, big["rows"]), big["rss " + what] / big["size"], limit)
    sheet_ratio = big["sheet"] / small["sheet"]
    print("the sheet part inflated: %d rows / %d rows = %.1f (the file: %.1f)"
          % (big["rows"], small["rows"], sheet_ratio, big["size"] / small["size"]))
    for what in ("next", "mark"):
        ratio = (big["rss " + what] / big["size"]) / (small["rss " + what] / small["size"])
        at_most("%s: peak memory / file size, %d rows against %d rows" % (what, big["rows"], small["rows"]),
                ratio, 1.5)


if __name__ == "__main__":
    main()
