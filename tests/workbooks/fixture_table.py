"""The fixtures, described once in cells.py's neutral form: for each its writer, its sheets,
the serials the checks mark, what the file must show (record kinds or layout features),
whether LibreOffice reads it back after a mark, and for bad inputs the kind of refusal.
Names tell the writer: x_ xlwt, lo_ LibreOffice, h_ restream.py over xlwt's records."""
import biff
from cells import Blank, Bool, Err, Formula, Styled, serial_text

SERIAL, FLAG = "序列号", "标志"


def stream_size(path):
    with open(path, "rb") as f:
        return len(biff.workbook_stream(f.read()))


def sheet(name, rows, **opts):
    return {"name": name, "rows": rows, "opts": opts}


def header(*names, style=None):
    return [Styled(n, style) if style else n for n in names]


def x_numbers():
    rows = [header(SERIAL, FLAG, "型号"),
            [1001, 1, "T1"], [1002, 1, "T1"], [1003, 1.0, "T2"], [1004, 1, "T2"],
            [1005, 0, "T3"], [123456789012345, 2.5, "T3"], [1007, 1, "T4"], [12.5, 3, "T4"], ["1007", 0, "T5"]]
    return dict(sheets=[sheet("sheet1", rows)], marks=["1005", "123456789012345", "12.5", "1007"],
                probes=["1005.0", "1.005E3", " 1005", "1.2345678901234E14"],
                covers=["RK", "MULRK", "NUMBER", "LABELSST"])


def x_texts():
    rows = [header(SERIAL, FLAG),
            ["SN-0001", "1"], ["SN-0002", "1"], ["甲乙丙-0003", ""], ["DUP-7", "1"], ["DUP-7", "0"],
            ['引号"SN\'8', "0"], ["DUP-7", ""], ["SN-0009", "是"], ["SN-0010", Blank()]]
    return dict(sheets=[sheet("sheet1", rows)], marks=["DUP-7", 'SN"8', '引号"SN\'8', "SN-0010"],
                covers=["LABELSST", "BLANK"])


def x_kinds():
    date = Styled(45000, "date")
    rows = [header("备注", FLAG, "数量", SERIAL, "日期"),
            ["a", 1, 5, 2001, date],
            ["b", Blank(), Blank(), 2002, date],
            ["c", Blank(), 7, 2003, date],
            ["d", Bool(True), 1, 2004, date],
            ["e", Err("#N/A"), 2, 2005, date],
            ["f", Formula("1+0", None, ""), 3, 2006, date],
            ["g", 2.718281828, 4, 2007, date],
            [None, None, 5, 2008, date],
            ["i", "1", 6, 2009, date],
            ["j", Bool(False), 7, 2010, date],
            ["k", Err("#DIV/0!"), 8, 2011, date],
            ["l", 0, 9, "T-2012", date]]
    return dict(sheets=[sheet("sheet1", rows)],
                marks=["2002", "2003", "2004", "2005", "2006", "2008", "2010", "T-2012"],
                covers=["RK", "MULRK", "NUMBER", "LABELSST", "BLANK", "MULBLANK", "BOOLERR", "FORMULA"])


def x_layout():
    s, f, m = (lambda v: Styled(v, "serial")), (lambda v: Styled(v, "flag")), (lambda v: Styled(v, "money"))
    rows = [header("编号", SERIAL, "型号", FLAG, "备注", style="header")]
    flags = [1, 1, 1, 1, 0, 1, 0, 1]
    for i, flag in enumerate(flags):
        rows.append([i + 1, s(4100 + i), m(19.5 + i), f(flag), Styled("备注 %d" % i, "note")])
    rows[3][4] = Styled("合并的备注", "note")
    rows[4][4] = None
    summary = [header("项目", "数量", style="header"), ["合计", Styled(8, "money")], ["说明", "见下"], [None, None]]
    notes = [["第%d条" % i, Styled(45000 + i, "date"), "说明文字 %d" % i] for i in range(40)]
    return dict(sheets=[sheet("概要", summary, merges=[(2, 3, 1, 1)], widths={0: 3.5}),
                        sheet("Sheet1", rows, merges=[(3, 4, 4, 4)], widths={0: 1.5, 1: 4.2, 4: 6.0},
                              heights={0: 1.0}),
                        sheet("备注", notes, widths={2: 8.0})],
                marks=["4104", "4100"], covers=["MERGEDCELLS", "COLINFO", "MULRK"], libreoffice=True)


def x_all_burned():
    rows = [header(SERIAL, FLAG), [1, 1], ["B-2", "1"], [3, 1.0], ["B-4", 1]]
    return dict(sheets=[sheet("SHEET1", rows)], marks=["B-2"], covers=["RK"])


def x_header_only():
    return dict(sheets=[sheet("其他", [["x", "y"], [1, 2]]), sheet("sheet1", [header(SERIAL, FLAG)])],
                marks=[], covers=["LABELSST"])


def x_big_sst():
    cjk = "长序列号字符串测试数据"
    rows = [header(SERIAL, FLAG, "说明")]
    for i in range(1, 421):
        serial = ("长-%04d-" % i + cjk * (1 + i % 4)) if i % 3 else ("LONG-%04d-" % i + "x" * (30 + i % 50))
        rows.append([serial, "0" if i in (397, 405, 419) else "1", "说明%d" % i])
    return dict(sheets=[sheet("sheet1", rows)], marks=[serial_text(rows[397][0]), "STRADDLE"],
                straddle_prefix="长-",
                covers=["CONTINUE", "straddling CJK string"])


def lo_formulas():
    rows = [header(SERIAL, "型号", FLAG),
            [3001, "A", Formula(None, "0+1", 1)],
            [Formula(None, "1000+2002", 3002), "B", Formula(None, '"1"', "1")],
            [3003, "C", Formula(None, "1=1", Bool(True))],
            [Formula(None, '"F-"&"4"', "F-4"), "D", Formula(None, "NA()", Err("#N/A"))],
            [3005, "E", Formula(None, '""', "")],
            [3006, "F", Formula(None, "1+1", 2)],
            ["F-4", "G", 0],
            [3008, "H", Formula(None, '"0"', "0")],
            [3009, "I", Formula(None, "1/0", Err("#DIV/0!"))]]
    return dict(sheets=[sheet("sheet1", rows)], marks=["F-4", "3001", "3002", "3003", "3005", "3009"],
                covers=["FORMULA", "STRING", "LABELSST"], libreoffice=True)


def lo_formatted():
    s, f = (lambda v: Styled(v, "serial")), (lambda v: Styled(v, "flag"))
    rows = [header("型号", SERIAL, "日期", FLAG, "备注", style="header")]
    flags = ["", Blank(), "", Blank(), "0", "否", "0", Blank(), "否", "0"] * 4
    for i, flag in enumerate(flags):
        serial = s(5000 + i) if i % 2 else "X-%d" % (5000 + i)
        rows.append(["型号%d" % (i % 3), serial, Styled(45100 + i, "date"), f(flag) if isinstance(flag, str) else flag,
                     Styled("备注%d" % i, "note") if i % 5 else None])
    cover = [header("封面标题", None, None, style="header"), [None, None, None], ["说明", "这是一份", "序列号清单"]]
    listing = [["清单%d" % i, Styled(i * 1.5, "money"), Styled(45000 + i, "date")] for i in range(80)]
    return dict(sheets=[sheet("封面", cover, merges=[(0, 1, 0, 2)], notes={(2, 0): "封面的批注"}),
                        sheet("sheet1", rows, merges=[(2, 3, 4, 4)], widths={0: 2.2, 1: 3.4, 4: 5.5},
                              heights={0: 0.9}, notes={(1, 0): "第一行批注"}),
                        sheet("清单", listing, widths={0: 4.0}),
                        sheet("空白", [])],
                marks=["X-5004", "5001", "X-5000"], covers=["MERGEDCELLS", "COLINFO", "NOTE", "MSODRAWING", "TXO"],
                libreoffice=True)


def lo_shared():
    """Flags computed by one formula copied down: LibreOffice stores the run as a shared formula
    (SHRFMLA after its first cell), so marking its first cell must keep the rest computable."""
    rows = [header(SERIAL, FLAG, "数量")]
    for i in range(1, 12):
        rows.append([8000 + i, Formula(None, "[.C%d]*0+%d" % (i + 1, 0 if i == 9 else 1), 0 if i == 9 else 1), i])
    # A second run, "=C*1", whose first cell (the shared formula's anchor, 8112) is free.
    for i in range(12, 18):
        rows.append([8100 + i, Formula(None, "[.C%d]*1" % (i + 1), 0 if i in (12, 15) else 1), 0 if i in (12, 15) else 1])
    return dict(sheets=[sheet("sheet1", rows)], marks=["8001", "8004", "8009", "8115"], covers=["FORMULA", "0x04BC"],
                libreoffice=True)


def lo_edge(limit, slack):
    """A workbook whose stream ends at most `slack` bytes below a sector boundary (below 4096,
    in the mini stream, when `limit` is 4096), and a row whose flag has no cell record: marking
    it adds a cell record and crosses the boundary."""
    unit = 4096 if limit == 4096 else 512

    def make(pad):
        rows = [header(SERIAL, FLAG, "型号")]
        rows += [[6000 + i, 1, "M%d" % i] for i in range(1, 9)]
        rows += [[6009, None, "M9"], [6010, 0, "M10"]]
        filler = [["填充", "p" * pad]] + [["行%d" % i, i] for i in range(limit // 400)]
        return [sheet("sheet1", rows), sheet("填充", filler)]

    def short(path):
        gap = -stream_size(path) % unit
        return 0 if 1 <= gap <= slack else (gap - slack // 2) % unit

    def cover(path):
        size = stream_size(path)
        assert limit > 4096 or size < 4096, size
        return "stream ends %d bytes below %d" % (-size % unit, size + -size % unit)
    return dict(sheets=make, short=short, cover=cover, marks=["6009"], covers=["RK", "MULRK"], libreoffice=True)


def lo_sst_full():
    """Text flags with no "1" among the shared strings, whose last record is full and whose
    count fills the last EXTSST bucket: a text 1 needs a new CONTINUE and a new bucket."""
    def make(pad):
        rows = [header(SERIAL, FLAG, "型号"), ["SST-0001", "0", "q" * pad]]
        rows += [["SST-%04d" % i, "0" if i % 3 else "否"] for i in range(2, 731)]
        return [sheet("sheet1", rows)]

    def last_part(path):
        with open(path, "rb") as f:
            recs = list(biff.records(biff.workbook_stream(f.read())))
        i = next(k for k, r in enumerate(recs) if r.type == 0x00FC)
        while recs[i + 1].type == biff.CONTINUE:
            i += 1
        return len(recs[i].data)

    def short(path):
        return 0 if last_part(path) >= 8221 else 8222 - last_part(path)
    return dict(sheets=make, short=short, cover=lambda path: "full SST", marks=["SST-0728", "SST-0729"],
                covers=["SST", "EXTSST"], libreoffice=True)


def lo_big_sst():
    rows = [header(SERIAL, FLAG)]
    for i in range(1, 301):
        text = "批次%03d-" % i + "号码串" * (5 + i % 7) if i % 2 else "BATCH-%03d-" % i + "n" * (40 + i % 60)
        rows.append([text, 0 if i == 290 else 1])
    return dict(sheets=[sheet("sheet1", rows)], marks=[serial_text(rows[290][0]), "STRADDLE"],
                straddle_prefix="BATCH-",
                covers=["CONTINUE", "straddling Latin-1 string"])


def lo_csv():
    text = ('序列号,标志,备注\n7001,1,甲\n7002,1,乙\n"Q""7003",1,丙\n7004,1,丁\n7005,0,戊\n'
            '"Q""7003",,己\n7007,,庚\n')
    rows = [header(SERIAL, FLAG, "备注"), [7001, 1, "甲"], [7002, 1, "乙"], ['Q"7003', 1, "丙"],
            [7004, 1, "丁"], [7005, 0, "戊"], ['Q"7003', None, "己"], [7007, None, "庚"]]
    return dict(csv=text, sheets=[sheet("sheet1", rows)], marks=['Q"7003', "7007"], covers=["RK", "MULRK"])


def h_index():
    def block(prefix, n):
        return [header(prefix + "编号", "内容")] + [[i, "%s内容%d" % (prefix, i)] for i in range(n)]
    rows = [header("型号", SERIAL, FLAG)]
    rows += [["H", "H-%03d" % i, "否" if i % 3 else "0"] for i in range(100)]
    rows[95][2] = ""
    return dict(sheets=[sheet("甲", block("甲", 70)), sheet("sheet1", rows), sheet("乙", block("乙", 70))],
                marks=["H-094", "H-001"], covers=["INDEX", "DBCELL"], libreoffice=True)


def h_label():
    rows = [header(SERIAL, FLAG, "备注")]
    rows += [["L-%03d" % i, "1" if i < 40 else "0", "标签%d" % i] for i in range(50)]
    rows[45][1] = ""
    return dict(sheets=[sheet("sheet1", rows), sheet("后面", [["甲", "乙"]] * 40)], labels=True,
                marks=["L-044", "L-040"], covers=["LABEL", "INDEX", "DBCELL"], libreoffice=True)


BAD = {
    "bad_no_sheet1": ("no-sheet1", [sheet("Sheet2", [header(SERIAL, FLAG), [1, 0]]), sheet("数据", [[1]])]),
    "bad_no_flag_column": ("no-column", [sheet("sheet1", [header(SERIAL, "标记"), [1, 0]])]),
    "bad_no_serial_column": ("no-column", [sheet("sheet1", [header("序列", FLAG), [1, 0]])]),
    "bad_empty_sheet1": ("no-header", [sheet("sheet1", []), sheet("其他", [header(SERIAL, FLAG), [1, 0]])]),
}

GOOD = {
    "x_numbers": ("xlwt", x_numbers), "x_texts": ("xlwt", x_texts), "x_kinds": ("xlwt", x_kinds),
    "x_layout": ("xlwt", x_layout), "x_all_burned": ("xlwt", x_all_burned),
    "x_header_only": ("xlwt", x_header_only), "x_big_sst": ("xlwt", x_big_sst),
    "lo_formulas": ("libreoffice", lo_formulas), "lo_shared": ("libreoffice", lo_shared), "lo_formatted": ("libreoffice", lo_formatted),
    "lo_mini_edge": ("libreoffice", lambda: lo_edge(4096, 13)),
    "lo_sector_edge": ("libreoffice", lambda: lo_edge(8704, 13)),
    "lo_big_sst": ("libreoffice", lo_big_sst), "lo_sst_full": ("libreoffice", lo_sst_full), "lo_csv": ("libreoffice", lo_csv),
    "h_index": ("restream", h_index), "h_label": ("restream", h_label),
}
