"""The .xlsx benchmark's workbooks, written by openpyxl in write-only mode: a notes sheet, then
sheet1 with a header and ROWS rows of four columns (serial, flag, model, date), every serial
burned but the last 1%, so that finding the first free one reads nearly the whole list.

Serials are whole numbers (2024000001 on), which Excel and openpyxl store alike; openpyxl's
write-only mode writes a text inline in its cell, where Excel would put it in the shared strings.
The package has no shared strings, so the sheet part is the one part that grows with the rows.

    /usr/bin/python3 make_xlsx.py OUT.xlsx ROWS
"""
import datetime
import sys

import openpyxl

BIG = 1048575  # Excel's last row, under the header
SMALL = 65535


def first_free(rows):
    return rows - rows // 100


def serial(i):
    return 2024000000 + i


def main(path, rows):
    book = openpyxl.Workbook(write_only=True)
    notes = book.create_sheet("说明")
    notes.append(["序列号清单，批量生成"])
    sh = book.create_sheet("sheet1")
    sh.append(["序列号", "标志", "型号", "入库日期"])
    free = first_free(rows)
    day0 = datetime.date(2023, 3, 15)
    models = ["型号-%d" % m for m in range(7)]
    days = [day0 + datetime.timedelta(days=d) for d in range(rows // 100 + 1)]
    for i in range(1, rows + 1):
        sh.append([serial(i), 0 if i >= free else 1, models[i % 7], days[i // 100]])
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
