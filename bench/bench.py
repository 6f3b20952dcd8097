"""Times serialbook against peers on one generated workbook, in one run, and prints ratios.
Every side is a whole process (its start counts on both sides of each ratio; cat writes to
/dev/null); each time is the median of several runs with a warm page cache; peak memory is
the max RSS /usr/bin/time reports.

    /usr/bin/python3 bench.py --serialbook build/host/tools/serialbook --click build/host/bench/bench_click \
        --work build/bench
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

import make_workbook

RUNS = 11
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


def run(cmd, prepare=None, quiet=False):
    """(seconds, stdout) of one process."""
    if prepare:
        prepare()
    start = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL if quiet else subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("%s failed (%d)" % (cmd, p.returncode))
    return elapsed, p.stdout


def median(cmd, prepare=None, runs=RUNS, quiet=False):
    results = [run(cmd, prepare, quiet) for _ in range(runs)]
    return statistics.median(r[0] for r in results), results[0][1]


def peak_memory(cmd, prepare=None):
    """Max RSS in bytes, measured by /usr/bin/time: a child of this (larger) process would
    report the harness's own pages as well."""
    if prepare:
        prepare()
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True).stderr.decode()
    return int(out.strip().splitlines()[-1]) * 1024


def report(what, ratio, goal, ok):
    print("%-52s %8.2f   goal %-8s %s" % (what, ratio, goal, "ok" if ok else "MISSED"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--serialbook", required=True)
    ap.add_argument("--click", required=True, help="bench_click: one click's workbook work")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    book = os.path.join(args.work, "bench.xls")
    if not os.path.exists(book):
        subprocess.run([sys.executable, make_workbook.__file__, book], check=True)
    dups = os.path.join(args.work, "duplicates.xls")
    half_dups = os.path.join(args.work, "duplicates-half.xls")
    for path, rows in ((dups, make_workbook.ROWS - 1), (half_dups, (make_workbook.ROWS - 1) // 2)):
        if not os.path.exists(path):
            subprocess.run([sys.executable, make_workbook.__file__, "--duplicates", path, str(rows)], check=True)
    size = os.path.getsize(book)
    copy = os.path.join(args.work, "bench-copy.xls")
    fresh = lambda: shutil.copyfile(book, copy)
    want = make_workbook.serial(make_workbook.FIRST_FREE)

    t_next, out = median([args.serialbook, "next", book])
    assert out.decode().strip() == want, out
    t_xlrd, out = median([sys.executable, "-c", XLRD_NEXT, book], runs=3)
    assert out.decode().strip() == want, out
    t_cat, _ = median(["cat", book], quiet=True)
    t_mark, out = median([args.serialbook, "mark", copy, want], prepare=fresh)
    assert out.decode().strip() == "1", out
    t_copy, _ = median(["dd", "if=" + book, "of=" + copy, "bs=1M", "conv=fsync", "status=none"])
    t_click, out = median([args.click, copy, want], prepare=fresh)
    assert out.decode().split()[0] == make_workbook.serial(make_workbook.FIRST_FREE + 1), out
    dups_copy = os.path.join(args.work, "duplicates-copy.xls")
    t_dups = {}
    for path in (dups, half_dups):
        fresh_dups = lambda: shutil.copyfile(path, dups_copy)
        t_dups[path], out = median([args.serialbook, "mark", dups_copy, make_workbook.DUPLICATE], prepare=fresh_dups, runs=5)
    rss_next = peak_memory([args.serialbook, "next", book])
    rss_mark = peak_memory([args.serialbook, "mark", copy, want], prepare=fresh)

    print("workbook: %d rows, %.1f MB; medians of %d runs (xlrd: 3), each a whole process"
          % (make_workbook.ROWS, size / 1e6, RUNS))
    print("serialbook next %.1f ms, mark %.1f ms; xlrd %.0f ms; cat %.1f ms; dd with fsync %.1f ms"
          % (t_next * 1e3, t_mark * 1e3, t_xlrd * 1e3, t_cat * 1e3, t_copy * 1e3))
    report("next: xlrd time / serialbook time", t_xlrd / t_next, ">= 50", t_xlrd / t_next >= 50)
    report("next: serialbook time / cat of the file", t_next / t_cat, "<= 10", t_next / t_cat <= 10)
    report("mark: serialbook time / dd copy with fsync", t_mark / t_copy, "<= 3", t_mark / t_copy <= 3)
    report("click (check, mark, write, read back, next, count) / mark", t_click / t_mark, "<= 1.5",
           t_click / t_mark <= 1.5)
    print("one serial on every row, no flag cells: mark of 65,534 rows %.1f ms, of 32,767 rows %.1f ms"
          % (t_dups[dups] * 1e3, t_dups[half_dups] * 1e3))
    ratio = t_dups[dups] / t_dups[half_dups]  # 2 when linear, 4 when quadratic
    report("mark of duplicates: twice the rows / the rows", ratio, "<= 2.5", ratio <= 2.5)
    report("next: peak memory / file size", rss_next / size, "< 4", rss_next / size < 4)
    report("mark: peak memory / file size", rss_mark / size, "< 4", rss_mark / size < 4)


if __name__ == "__main__":
    main()
