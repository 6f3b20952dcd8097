"""Times serialbook's .xls commands against the limits of what they do and against peers, in one
run, and prints ratios with their goals. Every side is a whole process, timed as timing.py says
(each pair of commands run in turn, each side at its fastest run; a warm page cache); peak memory
is the max RSS /usr/bin/time reports. The limits, measured here and now:

- next vs bench_scan: the file mapped and each byte read once, process start included;
- mark vs `dd conv=fsync`: the file copied and flushed, the least a mark that replaces the file
  whole must do;
- status vs next: both read the whole list; status judges one serial where next finds one.

Peers: xlrd's next (a Python reader a user might pick instead), and where they are here
libfreexl's (bench_freexl, built where libfreexl-dev is installed) and SheetJS's (sheetjs.py),
lines without a goal; `cat` of the file; a click
(bench_click) against the mark alone; the mark of a serial on every row, twice the rows against
the rows; and how next and mark grow from 1,000 to 65,535 rows.

    /usr/bin/python3 bench.py --serialbook build/host/tools/serialbook --click build/host/bench/bench_click \
        --scan build/host/bench/bench_scan --work build/bench
"""
import argparse
import os
import subprocess
import sys

import make_workbook
import sheetjs
from timing import Command, Pair, absent, at_least, at_most, fastest, fresh_copy, growth, output, peak_memory, report

RUNS = 51  # a run takes milliseconds: rounds enough that the fastest holds still
XLRD_RUNS = 3  # and libfreexl's and SheetJS's
GROWTH_ROWS = (1000, 4000, 16000, make_workbook.ROWS)
XLRD_NEXT = """
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sh = next(s for s in book.sheets() if s.name.lower() == "sheet1")
head = sh.row_values(0)
sc, fc = head.index("序列号"), head.index("标志")
for r in range(1, sh.nrows):
    c = sh.cell(r, fc)
    empty = c.ctype in (0, 5, 6) or c.value == ""
    if not empty and c.value != 1 and c.value != "1":
        print(sh.cell_value(r, sc))
        break
"""


def workbook(work, rows):
    """The generated list of `rows` rows, made once and kept."""
    path = os.path.join(work, "bench.xls" if rows == make_workbook.ROWS else "bench-%d.xls" % rows)
    if not os.path.exists(path):
        subprocess.run([sys.executable, make_workbook.__file__, path + ".part", str(rows)], check=True)
        os.replace(path + ".part", path)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--serialbook", required=True)
    ap.add_argument("--click", required=True, help="bench_click: one click's workbook work")
    ap.add_argument("--scan", required=True, help="bench_scan: the file mapped and scanned")
    ap.add_argument("--freexl", help="bench_freexl: libfreexl's next, where it was built")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    sb = args.serialbook
    books = {rows: workbook(args.work, rows) for rows in GROWTH_ROWS}
    book = books[make_workbook.ROWS]
    dups = os.path.join(args.work, "duplicates.xls")
    half_dups = os.path.join(args.work, "duplicates-half.xls")
    for path, rows in ((dups, make_workbook.ROWS - 1), (half_dups, (make_workbook.ROWS - 1) // 2)):
        if not os.path.exists(path):
            subprocess.run([sys.executable, make_workbook.__file__, "--duplicates", path, str(rows)], check=True)
    size = os.path.getsize(book)
    copy = os.path.join(args.work, "bench-copy.xls")
    flushed = os.path.join(args.work, "bench-dd.xls")
    want = make_workbook.serial(make_workbook.FIRST_FREE)
    load_before = os.getloadavg()

    nxt = Command([sb, "next", book])
    status = Command([sb, "status", book, want])
    mark = Command([sb, "mark", copy, want], prepare=fresh_copy(book, copy))
    click = Command([args.click, copy, want], prepare=fresh_copy(book, copy))
    assert output(nxt).strip() == want
    assert output(status).strip() == "free"
    assert output(mark).strip() == "1"
    assert output(click).split()[0] == make_workbook.serial(make_workbook.FIRST_FREE + 1)

    scan = Pair(nxt, Command([args.scan, book]), RUNS)
    status_next = Pair(status, nxt, RUNS)
    cat = Pair(nxt, Command(["cat", book]), RUNS)
    xlrd = Pair(Command([sys.executable, "-c", XLRD_NEXT, book], expect=want), nxt, XLRD_RUNS, warm=False)
    peers = {}
    if args.freexl and os.path.exists(args.freexl):
        peers["libfreexl"] = Pair(Command([args.freexl, book], expect=want), nxt, XLRD_RUNS, warm=False)
    if sheetjs.present():
        peers["SheetJS"] = Pair(sheetjs.next_free(book, want), nxt, XLRD_RUNS, warm=False)
    dd = Pair(mark, Command(["dd", "if=" + book, "of=" + flushed, "bs=1M", "conv=fsync", "status=none"],
                            prepare=absent(flushed)), RUNS)
    click = Pair(click, mark, RUNS)
    dups_copy = os.path.join(args.work, "duplicates-copy.xls")
    dups_marks = [Command([sb, "mark", dups_copy, make_workbook.DUPLICATE], prepare=fresh_copy(path, dups_copy))
                  for path in (dups, half_dups)]
    twice = Pair(*dups_marks, 5)
    grow_next = fastest([Command([sb, "next", books[r]]) for r in GROWTH_ROWS], RUNS)
    grow_mark = fastest([Command([sb, "mark", copy, make_workbook.serial(make_workbook.first_free(r))],
                                 prepare=fresh_copy(books[r], copy)) for r in GROWTH_ROWS], RUNS)
    rss_next = peak_memory(nxt)
    rss_mark = peak_memory(mark)
    os.remove(copy)
    os.remove(flushed)
    load_after = os.getloadavg()

    print("workbook: %d rows, %.1f MB; load average %.1f before, %.1f after; %d cores"
          % (make_workbook.ROWS, size / 1e6, load_before[0], load_after[0], os.cpu_count()))
    print("each a whole process, the fastest of %d runs in turn with its limit or peer (xlrd: %d)" % (RUNS, XLRD_RUNS))
    print("serialbook next %.2f ms, status %.2f ms, mark %.2f ms; bench_scan %.2f ms; dd with fsync %.2f ms; "
          "cat %.2f ms; xlrd %.0f ms" % (scan.a * 1e3, status_next.a * 1e3, dd.a * 1e3, scan.b * 1e3, dd.b * 1e3,
                                         cat.b * 1e3, xlrd.a * 1e3))
    at_most("next: serialbook time / map and scan of the file", scan.ratio, 2)
    at_most("mark: serialbook time / dd copy with fsync", dd.ratio, 1.5)
    at_most("status: serialbook time / next", status_next.ratio, 1.1)
    at_least("next: xlrd time / serialbook time", xlrd.ratio, 50)
    for name in ("libfreexl", "SheetJS"):
        if name in peers:
            report("next: %s time / serialbook time" % name, peers[name].ratio, digits=1)
        else:
            print("next: %s is not here (%s)" % (name, "libfreexl-dev" if name == "libfreexl" else "node's xlsx module"))
    report("next: serialbook time / cat of the file", cat.ratio)
    at_most("click (check, mark, write, read back, next, count) / mark", click.ratio, 1.5)
    print("one serial on every row, no flag cells: mark of 65,534 rows %.1f ms, of 32,767 rows %.1f ms"
          % (twice.a * 1e3, twice.b * 1e3))
    at_most("mark of duplicates: twice the rows / the rows", twice.ratio, 2.5)  # 2 when linear, 4 when quadratic
    growth("next", GROWTH_ROWS, grow_next, 1.5)
    growth("mark", GROWTH_ROWS, grow_mark, 1.5)
    at_most("next: peak memory / file size", rss_next / size, 1.6)
    at_most("mark: peak memory / file size", rss_mark / size, 3.5)


if __name__ == "__main__":
    main()
