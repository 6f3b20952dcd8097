"""A third writer: takes the BIFF stream xlwt makes and lays it out as Excel does and as
neither xlwt nor LibreOffice 7.4 do: row blocks of 32 rows each closed by a DBCELL, an INDEX
after each sheet's BOF, and, on request, inline LABEL cells instead of shared strings."""
import struct

from biff import CELL_TYPES, substreams

ROW, INDEX, DBCELL, DEFCOLWIDTH, LABELSST, LABEL, BOUNDSHEET = 0x0208, 0x020B, 0x00D7, 0x0055, 0x00FD, 0x0204, 0x0085


def _label(data, sst):
    row, col, xf, index = struct.unpack("<HHHI", data)
    text = sst[index]
    wide = any(ord(ch) > 0xFF for ch in text)
    chars = text.encode("utf-16-le") if wide else text.encode("latin-1")
    return struct.pack("<HHHHB", row, col, xf, len(text), 1 if wide else 0) + chars


def _sheet_layout(recs, sst, labels):
    """The sheet's records (type, data) in Excel's order; INDEX and DBCELL hold zeros."""
    recs = [(LABEL, _label(r.data, sst)) if labels and r.type == LABELSST else (r.type, r.data) for r in recs]
    table = [i for i, (t, _) in enumerate(recs) if t == ROW or t in CELL_TYPES or t == LABEL]
    first, last = table[0], table[-1]
    rows = {struct.unpack_from("<H", d)[0]: (t, d) for t, d in recs[first:last + 1] if t == ROW}
    cells = {}
    for t, d in recs[first:last + 1]:
        if t != ROW:
            cells.setdefault(struct.unpack_from("<H", d)[0], []).append((t, d))
    blocks = {}
    for r in sorted(rows):
        blocks.setdefault(r // 32, []).append(r)
    body = []
    for block in blocks.values():
        body += [rows[r] for r in block]
        for r in block:
            body += cells.get(r, [])
        body.append((DBCELL, bytes(4 + 2 * len(block))))
    index = (INDEX, bytes(16 + 4 * len(blocks)))
    return [recs[0], index] + recs[1:first] + body + recs[last + 1:]


def _serialize(recs):
    out, pos = [], []
    total = 0
    for t, d in recs:
        pos.append(total)
        out.append(struct.pack("<HH", t, len(d)) + d)
        total += 4 + len(d)
    return out, pos


def _fill_index(recs, base):
    """Writes the INDEX and DBCELL contents from the record positions."""
    _, pos = _serialize(recs)
    dbcells, first_row_pos, row_nums, defcol = [], None, [], 0
    cell_pos = {}
    for i, (t, d) in enumerate(recs):
        if t == DEFCOLWIDTH:
            defcol = base + pos[i]
        elif t == ROW:
            first_row_pos = pos[i] if first_row_pos is None else first_row_pos
            row_nums.append(struct.unpack_from("<H", d)[0])
        elif (t in CELL_TYPES or t == LABEL) and struct.unpack_from("<H", d)[0] not in cell_pos:
            cell_pos[struct.unpack_from("<H", d)[0]] = pos[i]
        elif t == DBCELL:
            offsets, prev = [], first_row_pos + 20
            for r in row_nums:
                offsets.append(cell_pos[r] - prev)
                prev = cell_pos[r]
            recs[i] = (t, struct.pack("<I%dH" % len(offsets), pos[i] - first_row_pos, *offsets))
            dbcells.append(base + pos[i])
            first_row_pos, row_nums = None, []
    all_rows = [struct.unpack_from("<H", d)[0] for t, d in recs if t == ROW]
    recs[1] = (INDEX, struct.pack("<IIII%dI" % len(dbcells), 0, min(all_rows), max(all_rows) + 1, defcol, *dbcells))


def restream(stream, sst, labels=False):
    globals_, *sheets = substreams(stream)
    glob = [(r.type, r.data) for r in globals_]
    layouts = [_sheet_layout(s, sst, labels) for s in sheets]
    base = sum(4 + len(d) for _, d in glob)
    offsets = []
    for recs in layouts:
        offsets.append(base)
        _fill_index(recs, base)
        base += sum(4 + len(d) for _, d in recs)
    k = 0
    for i, (t, d) in enumerate(glob):
        if t == BOUNDSHEET:
            glob[i] = (t, struct.pack("<I", offsets[k]) + d[4:])
            k += 1
    return b"".join(_serialize(glob)[0] + [b"".join(_serialize(recs)[0]) for recs in layouts])
