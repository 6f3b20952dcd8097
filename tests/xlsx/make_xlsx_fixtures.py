"""Writes the .xlsx fixtures and their manifest (fixtures.json): lists written by openpyxl and by
LibreOffice (converting openpyxl's file), zips of the same parts laid out by hand (zipkit.py),
hand variations of the XML (xlsx_variants.py), and bad inputs. The expected answers are not
written here: check_xlsx.py reads them with xlrd from the file a fixture names as its peer
(itself, or, for a layout xlrd cannot read, the file it was made from).

    /usr/bin/python3 make_xlsx_fixtures.py --out DIR
"""
import argparse
import json
import os
import re
import struct
import sys

import openpyxl
from openpyxl.styles import PatternFill

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "workbooks"))
import lo  # noqa: E402
import xlsx_variants as v  # noqa: E402
import zipkit  # noqa: E402


class Blank:  # a cell with a style and no value
    pass


class Err:
    def __init__(self, code):
        self.code = code


# The list every writer writes: serials and flags of every kind, in columns B and C, sheet1 the
# second sheet. Rows: (note, serial, flag).
LIST = [
    ("备注", "序列号", "标志"),
    ("a", "A-1001", 1),
    ("b", "A-1002", 0),
    (None, 1003, 0),
    ("c", "A-1001", 0),          # its serial is burned above: never offered
    ("d", "A-1004", None),       # no flag cell
    ("e", 0.58, "0"),            # a text flag
    ("f", 123456789012345678, 0),
    ("g", "A-1006", "1"),        # burned as text
    ("h", "A-1007", True),
    ("i", "A-1008", Err("#N/A")),
    ("j", "A-1009", Blank()),    # a styled flag cell without a value
    ("k", "A-1010", 1.0000000000000002),
    ("l", 'Q"1011 & <x>', 0),
    ("m", "序列号-1012", 0),
    (None, None, 0),             # no serial: no row
    ("n", "A-1002", None),       # the same serial again, without a flag
    ("o", " A-1013 ", 0),
    ("p", -2.5, 0),
    ("q", 1e20, 0),
    ("r", Err("#N/A"), 0),       # an error as serial: no row
]
# Marked one after the other on each copy.
MARKS = ["A-1002", "1003", "A-1004", "0.58", "A-1009", "Q\"1011 & <x>", "序列号-1012", "A-1001", "-2.5",
         "100000000000000000000", "A-1010", " A-1013 "]
# Flags that LibreOffice stores as formulas (TRUE(), #N/A): refused, never half-marked.
FORMULA_MARKS = {"A-1007": "标志单元格是公式", "A-1008": "标志单元格是公式"}

# Text flags: empty ones then take the text kind; with "1" among the texts or not.
TEXT_LIST = [("备注", "序列号", "标志")] + [("t", "T-%d" % i, "0") for i in range(1, 6)] + [
    ("u", "T-6", None), ("v", "T-7", Blank()), ("w", "T-8", "1")]
TEXT_MARKS = ["T-6", "T-7", "T-2"]

YELLOW = PatternFill("solid", fgColor="FFFF00")


def write_openpyxl(path, rows, title="Sheet1", other_first=True):
    book = openpyxl.Workbook()
    first = book.active
    if other_first:
        first.title = "Other"
        first.append(["不是这张表", 1])
        sheet = book.create_sheet(title)
    else:
        first.title = title
        sheet = first
    for r, row in enumerate(rows, 1):
        for c, value in enumerate(row, 1):
            if value is None:
                continue
            cell = sheet.cell(r, c)
            if isinstance(value, Blank):
                cell.fill = YELLOW
                continue
            cell.value = value.code if isinstance(value, Err) else value
            if c == 3 and r > 1:
                cell.fill = YELLOW
    book.save(path)


def parts_of(path):
    return dict(zipkit.read_entries(path))


def save(parts, path, **layout):
    zipkit.write_zip(path, list(parts.items()), **layout)


def sheet_part(parts):
    return v.SHEET


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    out = os.path.abspath(ap.parse_args().out)
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)
    manifest = {}

    def good(name, peer=None, marks=MARKS, mark_errors=None):
        manifest[name] = {"peer": (peer or name) + ".xlsx", "marks": marks, "mark_errors": mark_errors or {}}

    def bad(name, error):
        manifest[name] = {"error": error}

    # Real writers.
    write_openpyxl(at("openpyxl.xlsx"), LIST)
    good("openpyxl")
    write_openpyxl(at("text-flags.xlsx"), TEXT_LIST, title="SHEET1")
    good("text-flags", marks=TEXT_MARKS)
    no_one = [row if row[2] != "1" else (row[0], row[1], "2") for row in TEXT_LIST]
    write_openpyxl(at("text-flags-no-one.xlsx"), no_one)
    good("text-flags-no-one", marks=TEXT_MARKS)
    lo_dir = at("lo")
    for stem, path in zip(["libreoffice", "text-flags-lo"],
                          lo.convert([at("openpyxl.xlsx"), at("text-flags.xlsx")], "xlsx:Calc MS Excel 2007 XML", lo_dir)):
        os.replace(path, at(stem + ".xlsx"))
    os.rmdir(lo_dir)
    good("libreoffice", marks=MARKS + list(FORMULA_MARKS), mark_errors=FORMULA_MARKS)
    good("text-flags-lo", marks=TEXT_MARKS)

    # The same parts, laid out by hand.
    base = parts_of(at("openpyxl.xlsx"))
    layouts = {
        "stored": {"method": "store"},
        "descriptors": {"descriptor": True},
        "zip64": {"zip64": True, "end64": True},
        "zip64-descriptors-stored": {"zip64": True, "descriptor": True, "method": "store", "end64": True},
        "comment": {"comment": "备注：zip 注释".encode("utf-8")},
    }
    for name, layout in layouts.items():
        save(base, at(name + ".xlsx"), **layout)
        good(name)

    # The XML varied by hand.
    shared = parts_of(at("libreoffice.xlsx"))
    variants = [
        ("no-references", base, v.no_references, True),
        ("strict", base, v.strict, False),
        ("moved-workbook", base, v.moved_workbook, False),
        ("byte-order-marks", base, v.byte_order_marks, True),
        ("excel-numbers", base, v.excel_numbers, True),
        ("prefixed", shared, v.prefixed, True),
        ("rich-strings", shared, v.rich_strings, True),
    ]
    for name, parts, vary, xlrd_reads in variants:
        save(vary(dict(parts)), at(name + ".xlsx"))
        peer = None if xlrd_reads else ("openpyxl" if parts is base else "libreoffice")
        good(name, peer=peer, marks=MARKS + (list(FORMULA_MARKS) if parts is shared else []),
             mark_errors=FORMULA_MARKS if parts is shared else None)
    escapes = v.escaped_texts(dict(shared), {"A-1006": "A_x0000_1006", "A-1010": "A_xD800_1010",
                                             "A-1009": "A_x002D_1009"})
    save(escapes, at("escapes.xlsx"))
    good("escapes", marks=["A-1009", "A-1002"])

    # Bad inputs: each refused with its cause, nothing written.
    with open(at("not-a-zip.xlsx"), "wb") as f:
        f.write(b"PK\x03\x04" + b"not really a zip" * 20)
    bad("not-a-zip", "找不到 zip 压缩包的目录")
    with open(at("openpyxl.xlsx"), "rb") as f:
        whole = f.read()
    with open(at("truncated.xlsx"), "wb") as f:
        f.write(whole[:len(whole) * 2 // 3])
    bad("truncated", "找不到 zip 压缩包的目录")
    sheet = v.SHEET

    def tweaked(name, change, **layout):
        def tweak(entry, fields):
            if entry == sheet:
                change(fields)
        save(base, at(name + ".xlsx"), tweak=tweak, **layout)

    def flip(fields):
        data = bytearray(fields["compressed"])
        data[len(data) // 2] ^= 0x20
        fields["compressed"] = bytes(data)

    tweaked("crc", flip, method="store")
    bad("crc", "zip 条目“%s”的校验和（CRC-32）不符" % sheet)
    tweaked("bad-deflate", lambda f: f.update(compressed=b"\xff" * 40 + f["compressed"][40:]))
    bad("bad-deflate", "已损坏：zip 条目“%s”" % sheet)
    tweaked("bomb", lambda f: f.update(size=3 << 30, local_size=3 << 30))
    bad("bomb", "解压后超过 1024 MB")
    tweaked("longer-than-stated", lambda f: f.update(size=f["size"] // 2, local_size=f["size"] // 2))
    bad("longer-than-stated", "解压后比目录所记的更长")
    tweaked("shorter-than-stated", lambda f: f.update(size=f["size"] + 10, local_size=f["size"] + 10))
    bad("shorter-than-stated", "的数据被截断")
    tweaked("encrypted-entry", lambda f: f.update(flags=f["flags"] | 1))
    bad("encrypted-entry", "是加密的 Excel 工作簿")
    tweaked("bzip2", lambda f: f.update(method=12))
    bad("bzip2", "使用了不支持的压缩方法 12")
    tweaked("local-disagrees", lambda f: f.update(local_size=f["size"] + 1))
    bad("local-disagrees", "的本地文件头与目录中的大小或校验和不符")
    tweaked("zip64-local-disagrees", lambda f: f.update(local_size=f["size"] + 1), zip64=True, end64=True)
    bad("zip64-local-disagrees", "的本地文件头与目录中的大小或校验和不符")

    save(base, at("spanned.xlsx"))
    with open(at("spanned.xlsx"), "r+b") as f:
        f.seek(-22 + 4, os.SEEK_END)
        f.write(struct.pack("<HH", 1, 1))
    bad("spanned", "是分卷压缩的 zip 文件")

    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/officeDocument" Target="%s"/></Relationships>')
    zipkit.write_zip(at("binary.xlsx"), [("_rels/.rels", (rels % "xl/workbook.bin").encode()),
                                         ("xl/workbook.bin", b"\x83\x01\x00" * 10)])
    bad("binary", "Excel 二进制工作簿（.xlsb）")
    zipkit.write_zip(at("document.xlsx"), [
        ("_rels/.rels", (rels % "word/document.xml").encode()),
        ("word/document.xml", b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                              b"<w:body/></w:document>")])
    bad("document", "不含 Excel 工作簿数据")

    write_openpyxl(at("no-sheet1.xlsx"), LIST, title="Sheet10")
    bad("no-sheet1", "中没有名为 sheet1 的工作表")
    write_openpyxl(at("no-flag-column.xlsx"), [("备注", "序列号", "标识"), ("a", "A-1", 0)])
    bad("no-flag-column", "的标题行中没有“标志”列")
    write_openpyxl(at("no-serial-column.xlsx"), [("备注", "序列 号", "标志"), ("a", "A-1", 0)])
    bad("no-serial-column", "的标题行中没有“序列号”列")
    write_openpyxl(at("empty-sheet.xlsx"), [(None,), (Blank(),)])
    bad("empty-sheet", "是空的，没有标题行")

    dtd = dict(base)
    dtd[sheet] = b'<!DOCTYPE worksheet [<!ENTITY a "aaaa">]>' + dtd[sheet]
    save(dtd, at("doctype.xlsx"))
    bad("doctype", "文档类型声明")
    utf16 = dict(base)
    utf16[sheet] = utf16[sheet].decode("utf-8").replace('encoding="utf-8"', 'encoding="utf-16"').encode("utf-16")
    save(utf16, at("utf16.xlsx"))
    bad("utf16", "UTF-16")
    unordered = dict(base)
    unordered[sheet] = unordered[sheet].replace(b'<row r="3">', b'<row r="1">', 1)
    save(unordered, at("rows-out-of-order.xlsx"))
    bad("rows-out-of-order", "行的顺序错乱")
    missing = dict(shared)
    missing[sheet] = re.sub(rb'(<c r="B3"[^>]*t="s"[^>]*><v>)\d+', rb"\g<1>999", missing[sheet])
    save(missing, at("missing-shared-string.xlsx"))
    bad("missing-shared-string", "单元格引用了不存在的共享字符串")

    with open(at("fixtures.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
