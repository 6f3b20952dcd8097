"""BIFF8 records of an .xls file, read independently of the engine (container by xlrd's
compdoc, records by hand): used to dump fixtures, to check that generators produced the
record kinds a fixture stands for, and to compare a workbook's records before and after a mark.

    /usr/bin/python3 biff.py FILE.xls      # dumps the record sequence
"""
import struct
import sys
from collections import namedtuple

from xlrd import compdoc

NAMES = {
    0x0006: "FORMULA", 0x000A: "EOF", 0x003C: "CONTINUE", 0x0022: "DATEMODE",
    0x002F: "FILEPASS", 0x0031: "FONT", 0x003D: "WINDOW1", 0x0042: "CODEPAGE",
    0x0055: "DEFCOLWIDTH", 0x007D: "COLINFO", 0x0085: "BOUNDSHEET", 0x008C: "COUNTRY",
    0x00D7: "DBCELL", 0x00E0: "XF", 0x00E5: "MERGEDCELLS", 0x00EC: "MSODRAWING",
    0x00EB: "MSODRAWINGGROUP", 0x005D: "OBJ", 0x01B6: "TXO", 0x001C: "NOTE",
    0x00FC: "SST", 0x00FD: "LABELSST", 0x00FF: "EXTSST", 0x0200: "DIMENSIONS",
    0x0201: "BLANK", 0x0203: "NUMBER", 0x0204: "LABEL", 0x0205: "BOOLERR",
    0x0207: "STRING", 0x0208: "ROW", 0x020B: "INDEX", 0x023E: "WINDOW2",
    0x027E: "RK", 0x00BD: "MULRK", 0x00BE: "MULBLANK", 0x041E: "FORMAT",
    0x0293: "STYLE", 0x0809: "BOF", 0x01B0: "CONDFMT", 0x01B1: "CF", 0x01B8: "HLINK",
    0x0092: "PALETTE", 0x0099: "STANDARDWIDTH", 0x0225: "DEFAULTROWHEIGHT",
    0x00E1: "INTERFACEHDR", 0x0018: "NAME", 0x0017: "EXTERNSHEET", 0x01AE: "SUPBOOK",
}
CELL_TYPES = {0x0006, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00BD, 0x00BE}
BOF, EOF, CONTINUE = 0x0809, 0x000A, 0x003C

Record = namedtuple("Record", "pos type data")


def name(rtype):
    return NAMES.get(rtype, "0x%04X" % rtype)


def workbook_stream(file_bytes):
    """The Workbook stream of a compound file (raises on anything else)."""
    doc = compdoc.CompDoc(file_bytes, logfile=open("/dev/null", "w"))
    for qname in ("Workbook", "Book"):
        mem, base, size = doc.locate_named_stream(qname)
        if mem is not None:
            return bytes(mem[base:base + size])
    raise ValueError("no Workbook stream")


def records(stream):
    """Every record up to the end of the stream or the first zero padding after an EOF."""
    pos, prev = 0, None
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        if rtype == 0 and prev == EOF:
            return  # padding some writers leave after the last EOF
        yield Record(pos, rtype, stream[pos + 4:pos + 4 + size])
        prev = rtype
        pos += 4 + size


def substreams(stream):
    """Lists of records: the globals first, then one per sheet, each from BOF to EOF."""
    out, cur = [], None
    for rec in records(stream):
        if rec.type == BOF:
            cur = [rec]
            out.append(cur)
        elif cur is not None:
            cur.append(rec)
            if rec.type == EOF:
                cur = None
    return out


def boundsheets(globals_records):
    """(name, BOF offset, visibility, kind) per BOUNDSHEET."""
    out = []
    for rec in globals_records:
        if rec.type == 0x0085:
            offset, vis, kind, nchars, flags = struct.unpack_from("<IBBBB", rec.data)
            raw = rec.data[8:]
            text = raw[:nchars * 2].decode("utf-16-le") if flags & 1 else raw[:nchars].decode("latin-1")
            out.append((text, offset, vis, kind))
    return out


def sst_strings(stream):
    """(text, straddles, position, record position) per shared string: it straddles when its
    characters go on in the next CONTINUE record (where they restart with a fresh option byte)."""
    recs = list(records(stream))
    start = next(i for i, r in enumerate(recs) if r.type == 0x00FC)
    parts = [(recs[start].data[8:], recs[start].pos + 12, recs[start].pos)]
    for r in recs[start + 1:]:
        if r.type != CONTINUE:
            break
        parts.append((r.data, r.pos + 4, r.pos))
    count = struct.unpack_from("<I", recs[start].data, 4)[0]
    out, part, pos = [], 0, 0
    for _ in range(count):
        if pos == len(parts[part][0]):
            part, pos = part + 1, 0
        data, base, rec_pos = parts[part]
        where = (base + pos, rec_pos)
        cch, flags = struct.unpack_from("<HB", data, pos)
        pos += 3
        runs = ext = 0
        if flags & 8:
            runs = struct.unpack_from("<H", data, pos)[0]
            pos += 2
        if flags & 4:
            ext = struct.unpack_from("<I", data, pos)[0]
            pos += 4
        text, left, straddles = "", cch, False
        while True:
            width = 2 if flags & 1 else 1
            take = min(left, (len(data) - pos) // width)
            raw = data[pos:pos + take * width]
            text += raw.decode("utf-16-le") if width == 2 else raw.decode("latin-1")
            pos, left = pos + take * width, left - take
            if not left:
                break
            part, pos, straddles = part + 1, 1, True
            data = parts[part][0]
            flags = data[0]
        tail = 4 * runs + ext
        while tail:
            if pos == len(parts[part][0]):
                part, pos = part + 1, 0
            step = min(tail, len(parts[part][0]) - pos)
            pos, tail = pos + step, tail - step
        out.append((text, straddles) + where)
    return out


def kinds(path):
    """Names of the record types in a file, for checking what a fixture covers."""
    with open(path, "rb") as f:
        return {name(r.type) for r in records(workbook_stream(f.read()))}


def main(path):
    with open(path, "rb") as f:
        stream = workbook_stream(f.read())
    print("stream: %d bytes" % len(stream))
    for rec in records(stream):
        print("%8d %-12s %5d  %s" % (rec.pos, name(rec.type), len(rec.data), rec.data[:24].hex()))


if __name__ == "__main__":
    main(sys.argv[1])
