"""Writes the workbook fixtures and their manifest (fixtures.json): each fixture is described
once, in cells.py's neutral form, and written by xlwt, by LibreOffice (from a flat ODS or a
CSV) or by restream.py (xlwt's records laid out with INDEX/DBCELL, or with inline LABELs).
The manifest's expectations come from the description, not from reading the files back.
With --set it writes instead one of the sets other tests make at test time (workbook_sets.py).

    /usr/bin/python3 make_fixtures.py [--out DIR]     # default: fixtures/ beside this script
    /usr/bin/python3 make_fixtures.py --set engine|window|fuzz-seeds --out DIR
"""
import argparse
import json
import os
import shutil
import sys
import tempfile

import xlwt
from xlwt.CompoundDoc import XlsDoc

import biff
import fods
import lo
import restream
import workbook_sets
from cells import Blank, Bool, Err, Formula, Styled, expectations, serial_text
from fixture_table import BAD, FLAG, GOOD, SERIAL

HERE = os.path.dirname(os.path.abspath(__file__))

XLWT_STYLES = {
    "header": ("font: bold on, name 宋体, height 240; pattern: pattern solid, fore_colour gray25;"
               " borders: left thin, right thin, top thin, bottom thin", "General"),
    "serial": ("font: colour dark_red; borders: bottom thin, bottom_colour blue", "0000000"),
    "flag": ("font: italic on; pattern: pattern solid, fore_colour yellow;"
             " borders: left thin, right thin, top thin, bottom thin", "General"),
    "money": ("font: colour green", "#,##0.00"),
    "date": ("pattern: pattern solid, fore_colour light_green", "YYYY-MM-DD"),
    "note": ("alignment: wrap on; font: height 180; borders: left double, left_colour red", "General"),
}
ERROR_CODES = {"#N/A": 0x2A, "#DIV/0!": 0x07}


# ---------------------------------------------------------------------------------------------
# Writers

def _xlwt_book(sheets):
    book = xlwt.Workbook(encoding="utf-8")
    styles = {k: xlwt.easyxf(v, num_format_str=n) for k, (v, n) in XLWT_STYLES.items()}
    for sh in sheets:
        ws = book.add_sheet(sh["name"])
        opts = sh["opts"]
        for r, row in enumerate(sh["rows"]):
            for c, cell in enumerate(row):
                style = styles[cell.style] if isinstance(cell, (Styled, Blank)) else xlwt.Style.default_style
                v = cell.value if isinstance(cell, Styled) else cell
                if isinstance(v, Blank):
                    ws.write(r, c, None, style)
                elif isinstance(v, Bool):
                    ws.row(r).set_cell_boolean(c, v.value, style)
                elif isinstance(v, Err):
                    ws.row(r).set_cell_error(c, ERROR_CODES[v.code], style)
                elif isinstance(v, Formula):
                    ws.write(r, c, xlwt.Formula(v.xlwt), style)
                elif v is not None:
                    ws.write(r, c, v, style)
        for r1, r2, c1, c2 in opts.get("merges", []):
            ws.merge(r1, r2, c1, c2)
        for c, w in opts.get("widths", {}).items():
            ws.col(c).width = int(w * 1000)
        for r, h in opts.get("heights", {}).items():
            ws.row(r).height_mismatch = True
            ws.row(r).height = int(h * 567)
    return book


def write_xlwt(sheets, path):
    _xlwt_book(sheets).save(path)


def write_restream(sheets, path, labels=False):
    book = _xlwt_book(sheets)
    stream = book.get_biff_data()
    sst = [entry[0] for entry in biff.sst_strings(stream)]
    with open(path, "wb") as f:
        XlsDoc().save(f, restream.restream(stream, sst, labels))


def write_lo(jobs, outdir, work):
    """jobs: {name: sheets or CSV text}; one LibreOffice start converts them all."""
    sources = []
    for name, content in jobs.items():
        if isinstance(content, str):
            # A CSV's only sheet takes the file's name: write it as sheet1.csv.
            # Options: comma separated, double quotes, UTF-8 (76), from line 1.
            src = os.path.join(work, name, "sheet1.csv")
            os.makedirs(os.path.dirname(src), exist_ok=True)
            with open(src, "w", encoding="utf-8") as f:
                f.write(content)
            lo.csv_to_xls(src, os.path.join(outdir, name + ".xls"), "44,34,76,1", fods.DEFAULT_FONTS)
            continue
        src = os.path.join(work, name + ".fods")
        with open(src, "w", encoding="utf-8") as f:
            f.write(fods.document(content))
        sources.append(src)
    if sources:
        lo.convert(sources, "xls:MS Excel 97", outdir)


# ---------------------------------------------------------------------------------------------

def header_columns(rows):
    names = [cell.value if isinstance(cell, Styled) else cell for cell in rows[0]] if rows else []
    return names.index(SERIAL), names.index(FLAG)


def straddling(path, prefix):
    """Serials whose characters straddle a CONTINUE boundary in the file's shared strings."""
    with open(path, "rb") as f:
        strings = biff.sst_strings(biff.workbook_stream(f.read()))
    return [text for text, straddles, *_ in strings if straddles and text.startswith(prefix)]


def manifest_entry(name, writer, described, path):
    sheets = described["sheets"]
    sheet1 = next(s for s in sheets if s["name"].lower() == "sheet1")
    scol, fcol = header_columns(sheet1["rows"])
    nxt, stats, flags = expectations(sheet1["rows"], scol, fcol)
    covers = list(described["covers"])
    marks = list(described["marks"])
    if "STRADDLE" in marks:
        found = straddling(path, described["straddle_prefix"])
        assert found, "%s: no serial straddles a CONTINUE boundary" % name
        marks = [m for m in marks if m != "STRADDLE"] + found[:2]
    serials = [serial_text(r[scol]) for r in sheet1["rows"][1:]]
    probes = list(dict.fromkeys(serials))[:12] + marks + described.get("probes", []) + ["不存在-0", "1"]
    shown = {s: flags.get(s) for s in probes}
    return {
        "file": name + ".xls", "writer": writer, "covers": covers, "next": nxt, "stats": stats,
        "flags": shown, "marks": [{"serial": m, "rows": serials.count(m)} for m in marks],
        "libreoffice": bool(described.get("libreoffice")),
    }


def generate(out):
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="brasklet-fixtures-")
    manifest = {"good": {}, "bad": {}}
    specs = {name: (writer, make()) for name, (writer, make) in GOOD.items()}

    lo_jobs = {}
    for name, (writer, described) in specs.items():
        path = os.path.join(out, name + ".xls")
        if writer == "xlwt":
            write_xlwt(described["sheets"], path)
        elif writer == "restream":
            write_restream(described["sheets"], path, described.get("labels", False))
        elif "csv" in described:
            lo_jobs[name] = described["csv"]
        elif callable(described["sheets"]):
            lo_jobs[name] = described["sheets"](1)
        else:
            lo_jobs[name] = described["sheets"]
    write_lo(lo_jobs, out, work)

    # Tuned fixtures: a filler text is lengthened until the file lands just short of a limit.
    tuned = {n: s for n, (w, s) in specs.items() if callable(s["sheets"])}
    for name, described in tuned.items():
        described["pad"] = 1 + described["short"](os.path.join(out, name + ".xls"))
    write_lo({n: s["sheets"](s["pad"]) for n, s in tuned.items()}, out, work)
    for name, described in tuned.items():
        path = os.path.join(out, name + ".xls")
        assert described["short"](path) == 0, (name, described["short"](path))
        described["sheets"] = described["sheets"](described["pad"])
        described["covers"] = described["covers"] + [described["cover"](path)]

    for name, (writer, described) in specs.items():
        manifest["good"][name] = manifest_entry(name, writer, described, os.path.join(out, name + ".xls"))

    for name, (kind, sheets) in BAD.items():
        write_xlwt(sheets, os.path.join(out, name + ".xls"))
        manifest["bad"][name] = {"file": name + ".xls", "error": kind, "writer": "xlwt"}
    with open(os.path.join(out, "bad_csv.xls"), "w", encoding="utf-8") as f:
        f.write("序列号,标志\n1001,0\n1002,1\n")
    manifest["bad"]["bad_csv"] = {"file": "bad_csv.xls", "error": "not-xls", "writer": "text"}
    with open(os.path.join(out, "lo_formatted.xls"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "bad_truncated.xls"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    manifest["bad"]["bad_truncated"] = {"file": "bad_truncated.xls", "error": "truncated", "writer": "libreoffice"}
    lo.encrypt(os.path.join(work, "lo_formulas.fods"), os.path.join(out, "bad_encrypted.xls"), "brasklet")
    manifest["bad"]["bad_encrypted"] = {"file": "bad_encrypted.xls", "error": "encrypted", "writer": "libreoffice"}
    manifest["bad"]["bad_missing"] = {"file": "bad_missing.xls", "error": "missing", "writer": None}

    shutil.rmtree(work, True)
    return manifest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "fixtures"))
    ap.add_argument("--set", choices=sorted(workbook_sets.SETS))
    args = ap.parse_args()
    if args.set:
        return workbook_sets.SETS[args.set](args.out)
    manifest = generate(args.out)
    with open(os.path.join(args.out, "fixtures.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    sys.exit(main())
