"""The small workbooks that the engine's tests, the window's tests and the fuzzer start from, made
at test time (the committed fixtures of this folder are fixture_table.py's). xlwt writes them;
for the engine's tests LibreOffice also converts each into its own .xls (with INDEX, DBCELL,
EXTSST, MULRK, shared strings split over CONTINUE records and cached formula results)."""
import os

import xlwt

import lo

SERIAL, FLAG = "序列号", "标志"


# ---------------------------------------------------------------------------------------------
# The engine's tests (tests/workbook): each xlwt workbook and LibreOffice's copy, NAME-lo.xls

ENGINE_HEADER = [SERIAL, FLAG, "备注"]


def _sheet_with(wb, name, rows, header_row=0, columns=(0, 1, 2)):
    ws = wb.add_sheet(name)
    for col, text in zip(columns, ENGINE_HEADER):
        ws.write(header_row, col, text)
    for i, (serial, flag) in enumerate(rows, header_row + 1):
        if serial is not None:
            ws.write(i, columns[0], serial)
        if flag == "blank":
            ws.write(i, columns[1], None, xlwt.easyxf("pattern: pattern solid, fore_colour yellow"))
        elif flag == "#N/A":
            ws.row(i).set_cell_error(columns[1], 0x2A)  # #N/A
        elif flag is not None:
            ws.write(i, columns[1], flag)
        ws.write(i, columns[2], "备注 %d" % i)
    return ws


def _fods_cell(formula):
    # No cached result: LibreOffice calculates it on loading and caches it in the .xls.
    return '<table:table-cell table:formula="of:=%s"/>' % formula


def _text_cell(text):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text


FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
%s
</office:spreadsheet></office:body></office:document>
"""


def engine(out):
    os.makedirs(out, exist_ok=True)
    # Every kind of flag, serials as numbers and texts.
    basic = xlwt.Workbook(encoding="utf-8")
    _sheet_with(basic, "Sheet1", [
        (1001, 1), (1002, "1"), ("A-1003", 0), (1004, None), (1005, "blank"), ('Q"1006', "x"),
        (1007.5, True), (123456789012345, "#N/A"), ("", 0), (1001, 0), ("S-1010", 2),
    ])
    basic.add_sheet("其他").write(0, 0, "另一个工作表")
    basic.save(os.path.join(out, "basic.xls"))

    # sheet1 is the second sheet, its name in lower case; the flag column comes first and the
    # header is the third row.
    reordered = xlwt.Workbook(encoding="utf-8")
    reordered.add_sheet("first").write(0, 0, "not this one")
    _sheet_with(reordered, "sheet1", [("R1", "1"), ("R2", None), ("R3", "0"), ("R4", "")],
                header_row=2, columns=(2, 0, 1))
    reordered.save(os.path.join(out, "reordered.xls"))

    # Enough rows for several row blocks and a shared-string table that runs over CONTINUE records.
    many = xlwt.Workbook(encoding="utf-8")
    _sheet_with(many, "Sheet1", [("序列号-%05d" % i, 1 if i < 2000 else (None if i % 7 == 0 else 0))
                                 for i in range(2500)])
    many.add_sheet("after").write(5, 5, 3.25)
    many.save(os.path.join(out, "many.xls"))

    # Formulas, with the results LibreOffice caches; the ones copied down in "shared" become a
    # shared formula.
    formula_rows = [("&quot;F&quot;&amp;&quot;1&quot;", "1"), ("2000+2", "&quot;1&quot;"), ("&quot;F3&quot;", "0"),
                    ("&quot;F4&quot;", "TRUE()"), ("&quot;F5&quot;", "NA()"), ("&quot;F6&quot;", "&quot;&quot;"),
                    ("&quot;F7&quot;", "&quot;free&quot;")]
    body = "<table:table-row>%s</table:table-row>" % "".join(_text_cell(h) for h in ENGINE_HEADER)
    for serial, flag in formula_rows:
        body += "<table:table-row>%s%s</table:table-row>" % (_fods_cell(serial), _fods_cell(flag))
    more = "<table:table-row>%s</table:table-row>" % "".join(_text_cell(h) for h in ENGINE_HEADER)
    for i in range(2, 40):
        more += ("<table:table-row>%s%s%s</table:table-row>" %
                 (_text_cell("M%d" % i), _fods_cell("IF([.C%d]&gt;5;1;0)" % i),
                  '<table:table-cell office:value-type="float" office:value="%d"/>' % i))
    with open(os.path.join(out, "formulas.fods"), "w", encoding="utf-8") as f:
        f.write(FODS % ('<table:table table:name="Sheet1">%s</table:table>' % body))
    with open(os.path.join(out, "shared.fods"), "w", encoding="utf-8") as f:
        f.write(FODS % ('<table:table table:name="Sheet1">%s</table:table>' % more))

    # A sheet LibreOffice makes itself, from text.
    with open(os.path.join(out, "sheet1.csv"), "w", encoding="utf-8") as f:
        f.write("备注,序列号,标志\n")
        for i in range(40):
            f.write("n%d,%d,%s\n" % (i, 5000 + i, "1" if i % 3 else "0"))

    sources = ["basic.xls", "reordered.xls", "many.xls", "formulas.fods", "shared.fods"]
    lo_dir = os.path.join(out, "lo")
    made = lo.convert([os.path.join(out, s) for s in sources], "xls:MS Excel 97", lo_dir)
    made += lo.convert([os.path.join(out, "sheet1.csv")], "xls:MS Excel 97", lo_dir, infilter="CSV:44,34,76")
    for path in made:
        stem = os.path.splitext(os.path.basename(path))[0]
        os.replace(path, os.path.join(out, stem + "-lo.xls"))
    os.rmdir(lo_dir)


# ---------------------------------------------------------------------------------------------
# The window's serial tests (tests/window, tests/e2e)

def _save(path, sheets):
    book = xlwt.Workbook(encoding="utf-8")
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save(path)


def _save_xlsx(path, sheets):
    import openpyxl
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows, start=1):
            for c, value in enumerate(row, start=1):
                if value is not None:
                    sheet.cell(row=r, column=c, value=value)
    book.save(path)


def window(out):
    """five.xls       first free serial on the fifth row, an empty flag further down
    burned.xls     every serial burned
    provision.xls  sheet1 not first; numbers and texts; a duplicate; a quote; text flags
    provision.xlsx the same list, written by openpyxl
    nosheet.xls    no sheet1
    many.xls       twelve free serials, for two consoles provisioning at once
    judged.xls     serials judged by all their rows: duplicates free then burned and burned then
                   free, 16-digit numbers, a flag a hair above 1, a text with a NUL"""
    os.makedirs(out, exist_ok=True)
    _save(f"{out}/five.xls", [("sheet1", [
        [SERIAL, FLAG],
        ["A001", 1], ["A002", 1], ["A003", 1], ["A004", 1], ["A005", 0], ["A006", None], ["A007", 0],
    ])])
    _save(f"{out}/burned.xls", [("Sheet1", [[SERIAL, FLAG], ["B001", 1], ["B002", "1"], ["B003", 1]])])
    provision = [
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
    ]
    _save(f"{out}/provision.xls", provision)
    _save_xlsx(f"{out}/provision.xlsx", provision)
    _save(f"{out}/nosheet.xls", [("data", [[SERIAL, FLAG], ["C001", 0]])])
    _save(f"{out}/judged.xls", [("sheet1", [
        [SERIAL, FLAG],
        ["NUL\x00X", 0],
        ["DUP-B", 1],
        ["DUP-A", 0],
        ["HAIR", 1.0000000000000002],
        [1234567890123456, 0],
        [1234567890123457, 1],
        ["DUP-B", 0],
        ["DUP-A", 1],
        ["LAST", 0],
    ])])
    _save(f"{out}/many.xls", [("sheet1", [[SERIAL, FLAG]] + [[f"M{n:02}", 0] for n in range(1, 13)])])


# ---------------------------------------------------------------------------------------------
# The fuzzer's seeds (scripts/fuzz.sh)

def fuzz_seeds(out):
    os.makedirs(out, exist_ok=True)
    for n, rows in enumerate([[(1001, 1), (1002, 0)], [("A", "1"), ("B", None), ("C", "x")],
                              [(i, i % 2) for i in range(40)]]):
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("Sheet1")
        ws.write(0, 0, SERIAL)
        ws.write(0, 1, FLAG)
        for r, (s, f) in enumerate(rows, 1):
            ws.write(r, 0, s)
            if f is None:
                ws.write(r, 1, None, xlwt.easyxf("font: bold on"))
            else:
                ws.write(r, 1, f)
        wb.add_sheet("其他").write(0, 0, "x")
        wb.save("%s/seed%d.xls" % (out, n))


SETS = {"engine": engine, "window": window, "fuzz-seeds": fuzz_seeds}
