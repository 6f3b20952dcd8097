#!/usr/bin/python3
"""Serial-number workbooks for the window's tests, written by xlwt (an independent writer).

five.xls       first free serial on the fifth row, an empty flag further down
burned.xls     every serial burned
provision.xls  sheet1 not first; numbers and texts; a duplicate; a quote; text flags
nosheet.xls    no sheet1
many.xls       twelve free serials, for two consoles provisioning at once
"""
import sys
import xlwt

SERIAL, FLAG = "序列号", "标志"


def save(path, sheets):
    book = xlwt.Workbook(encoding="utf-8")
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save(path)


def main(folder):
    save(f"{folder}/five.xls", [("sheet1", [
        [SERIAL, FLAG],
        ["A001", 1], ["A002", 1], ["A003", 1], ["A004", 1], ["A005", 0], ["A006", None], ["A007", 0],
    ])])
    save(f"{folder}/burned.xls", [("Sheet1", [[SERIAL, FLAG], ["B001", 1], ["B002", "1"], ["B003", 1]])])
    save(f"{folder}/provision.xls", [
        ("说明", [["每行一个序列号"]]),
        ("sheet1", [
            ["型号", SERIAL, "备注", FLAG],
            ["T1", 20001, "", 1],
            ["T1", 20002, "", 0],
            ["T2", "DUP-3", "", "0"],
            ["T2", 'Q"4', "引号", 0],
            ["T3", "DUP-3", "", None],
            ["T3", 20006, "", 0],
            ["T4", "甲-7", "", "0"],
        ]),
    ])
    save(f"{folder}/nosheet.xls", [("data", [[SERIAL, FLAG], ["C001", 0]])])
    save(f"{folder}/many.xls", [("sheet1", [[SERIAL, FLAG]] + [[f"M{n:02}", 0] for n in range(1, 13)])])


if __name__ == "__main__":
    main(sys.argv[1])
