"""Small workbooks from independent writers for the engine's tests: xlwt writes them, and
LibreOffice (headless) converts each into its own .xls (with INDEX, DBCELL, EXTSST, MULRK,
shared strings split over CONTINUE records and cached formula results).

Usage: /usr/bin/python3 makeFixtures.py OUTDIR"""
import os
import subprocess
import sys

import xlwt

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

HEADER = ["序列号", "标志", "备注"]


def sheet_with(wb, name, rows, header_row=0, columns=(0, 1, 2)):
    ws = wb.add_sheet(name)
    for col, text in zip(columns, HEADER):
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


# Every kind of flag, serials as numbers and texts.
basic = xlwt.Workbook(encoding="utf-8")
sheet_with(basic, "Sheet1", [
    (1001, 1), (1002, "1"), ("A-1003", 0), (1004, None), (1005, "blank"), ('Q"1006', "x"),
    (1007.5, True), (123456789012345, "#N/A"), ("", 0), (1001, 0), ("S-1010", 2),
])
basic.add_sheet("其他").write(0, 0, "另一个工作表")
basic.save(os.path.join(out, "basic.xls"))

# sheet1 is the second sheet, its name in lower case; the flag column comes first and the
# header is the third row.
reordered = xlwt.Workbook(encoding="utf-8")
reordered.add_sheet("first").write(0, 0, "not this one")
sheet_with(reordered, "sheet1", [("R1", "1"), ("R2", None), ("R3", "0"), ("R4", "")],
           header_row=2, columns=(2, 0, 1))
reordered.save(os.path.join(out, "reordered.xls"))

# Enough rows for several row blocks and a shared-string table that runs over CONTINUE records.
many = xlwt.Workbook(encoding="utf-8")
sheet_with(many, "Sheet1", [("序列号-%05d" % i, 1 if i < 2000 else (None if i % 7 == 0 else 0))
                            for i in range(2500)])
many.add_sheet("after").write(5, 5, 3.25)
many.save(os.path.join(out, "many.xls"))

# Formulas, with the results LibreOffice caches; the ones copied down in "shared" become a shared formula.
def fods_cell(formula, value=None):
    # No cached result: LibreOffice calculates it on loading and caches it in the .xls.
    return '<table:table-cell table:formula="of:=%s"/>' % formula


def text_cell(text):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text


formula_rows = [("&quot;F&quot;&amp;&quot;1&quot;", "1"), ("2000+2", "&quot;1&quot;"), ("&quot;F3&quot;", "0"),
                ("&quot;F4&quot;", "TRUE()"), ("&quot;F5&quot;", "NA()"), ("&quot;F6&quot;", "&quot;&quot;"),
                ("&quot;F7&quot;", "&quot;free&quot;")]
body = "<table:table-row>%s</table:table-row>" % "".join(text_cell(h) for h in HEADER)
for serial, flag in formula_rows:
    body += "<table:table-row>%s%s</table:table-row>" % (fods_cell(serial), fods_cell(flag))
more = "<table:table-row>%s</table:table-row>" % "".join(text_cell(h) for h in HEADER)
for i in range(2, 40):
    more += ("<table:table-row>%s%s%s</table:table-row>" %
             (text_cell("M%d" % i), fods_cell("IF([.C%d]&gt;5;1;0)" % i),
              '<table:table-cell office:value-type="float" office:value="%d"/>' % i))
fods = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
%s
</office:spreadsheet></office:body></office:document>
"""
with open(os.path.join(out, "formulas.fods"), "w", encoding="utf-8") as f:
    f.write(fods % ('<table:table table:name="Sheet1">%s</table:table>' % body))
with open(os.path.join(out, "shared.fods"), "w", encoding="utf-8") as f:
    f.write(fods % ('<table:table table:name="Sheet1">%s</table:table>' % more))

# A sheet LibreOffice makes itself, from text.
with open(os.path.join(out, "sheet1.csv"), "w", encoding="utf-8") as f:
    f.write("备注,序列号,标志\n")
    for i in range(40):
        f.write("n%d,%d,%s\n" % (i, 5000 + i, "1" if i % 3 else "0"))

profile = "file://" + os.path.abspath(os.path.join(out, "lo-profile"))
sources = ["basic.xls", "reordered.xls", "many.xls", "formulas.fods", "shared.fods"]
lo_dir = os.path.join(out, "lo")
subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "xls:MS Excel 97",
                "--outdir", lo_dir] + [os.path.join(out, s) for s in sources], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--infilter=CSV:44,34,76",
                "--convert-to", "xls:MS Excel 97", "--outdir", lo_dir, os.path.join(out, "sheet1.csv")],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
for s in sources + ["sheet1.csv"]:
    stem = os.path.splitext(s)[0]
    os.replace(os.path.join(lo_dir, stem + ".xls"), os.path.join(out, stem + "-lo.xls"))
os.rmdir(lo_dir)
