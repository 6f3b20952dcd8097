"""The benchmark's workbook: the largest sheet1 an .xls holds (a header and 65,535 rows) of
text serials, number flags and two more columns, every serial burned but the last few, so
that finding the first free one reads the whole list; shorter ones like it to see how the
time grows with the rows. Written by xlwt.

    /usr/bin/python3 make_workbook.py OUT.xls [ROWS]
    /usr/bin/python3 make_workbook.py --duplicates OUT.xls [ROWS]   (one serial, no flags; 65,534 rows)
"""
import sys

import xlwt

ROWS = 65535


def first_free(rows):
    return rows - 6


FIRST_FREE = first_free(ROWS)
DUPLICATE = "BK-ONE"


def serial(i):
    return "BK%010d" % (2024000000 + i)


def duplicates(path, rows=ROWS - 1):
    """One serial on `rows` rows and no flag cell at all: its mark adds a flag cell to each row."""
    book = xlwt.Workbook(encoding="utf-8")
    sh = book.add_sheet("sheet1")
    sh.write(0, 0, "序列号")
    sh.write(0, 1, "标志")
    for i in range(1, rows + 1):
        sh.write(i, 0, DUPLICATE)
    book.save(path)


def main(path, rows=ROWS):
    book = xlwt.Workbook(encoding="utf-8")
    notes = book.add_sheet("说明")
    notes.write(0, 0, "序列号清单，批量生成")
    sh = book.add_sheet("sheet1")
    for c, name in enumerate(("序列号", "标志", "型号", "入库日期")):
        sh.write(0, c, name)
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for i in range(1, rows + 1):
        sh.write(i, 0, serial(i))
        sh.write(i, 1, 0 if i >= first_free(rows) else 1)
        sh.write(i, 2, "型号-%d" % (i % 7))
        sh.write(i, 3, 45000 + i // 100, date)
    book.save(path)


if __name__ == "__main__":
    if sys.argv[1] == "--duplicates":
        duplicates(sys.argv[2], *[int(a) for a in sys.argv[3:]])
    else:
        main(sys.argv[1], *[int(a) for a in sys.argv[2:]])
