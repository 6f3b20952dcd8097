"""Record-level checks of a Workbook stream that xlrd does not make: what must still hold after
a mark (sheet offsets, INDEX/DBCELL, ROW and DIMENSIONS ranges, shared strings and their
EXTSST index), and which records a mark may touch at all."""
import struct

import biff
from biff import BOF, CELL_TYPES, CONTINUE

ROW, INDEX, DBCELL, DIMENSIONS, SST, EXTSST, LABELSST, LABEL, STRING, BOUNDSHEET = (
    0x0208, 0x020B, 0x00D7, 0x0200, 0x00FC, 0x00FF, 0x00FD, 0x0204, 0x0207, 0x0085)
CELLS = CELL_TYPES | {LABEL}


def _cell_cols(rec):
    row, col = struct.unpack_from("<HH", rec.data)
    if rec.type in (0x00BD, 0x00BE):  # MULRK, MULBLANK: last column in the final two bytes
        return row, col, struct.unpack_from("<H", rec.data, len(rec.data) - 2)[0]
    return row, col, col


def _sheet_problems(name, recs, at):
    problems = set()
    rows, dims, cells, dbcells, index = {}, None, [], [], None
    for rec in recs:
        if rec.type == ROW:
            r, first, last = struct.unpack_from("<HHH", rec.data)
            rows[r] = (first, last)
        elif rec.type == DIMENSIONS:
            dims = struct.unpack_from("<IIHH", rec.data)
        elif rec.type in CELLS:
            cells.append(_cell_cols(rec))
        elif rec.type == DBCELL:
            dbcells.append(rec)
        elif rec.type == INDEX:
            index = rec
    for r, c1, c2 in cells:
        if r in rows and not (rows[r][0] <= c1 and c2 < rows[r][1]):
            problems.add("%s: cells of row %d outside its ROW range" % (name, r))
        if dims and not (dims[0] <= r < dims[1] and dims[2] <= c1 and c2 < dims[3]):
            problems.add("%s: cell in row %d outside DIMENSIONS" % (name, r))
    if index is not None:
        _, mic, mac, defcol = struct.unpack_from("<IIII", index.data)
        pointers = struct.unpack_from("<%dI" % ((len(index.data) - 16) // 4), index.data, 16)
        if list(pointers) != [d.pos for d in dbcells]:
            problems.add("%s: INDEX does not point at its DBCELLs" % name)
        if defcol and at.get(defcol, (None,))[0] != 0x0055:
            problems.add("%s: INDEX does not point at DEFCOLWIDTH" % name)
        for d in dbcells:
            problems |= _dbcell_problems(name, d, at)
    return problems


def _dbcell_problems(name, dbcell, at):
    back = struct.unpack_from("<I", dbcell.data)[0]
    first_row = dbcell.pos - back
    if at.get(first_row, (None,))[0] != ROW:
        return {"%s: DBCELL at %d does not point back at a ROW" % (name, dbcell.pos)}
    offsets = struct.unpack_from("<%dH" % ((len(dbcell.data) - 4) // 2), dbcell.data, 4)
    pos, rows, p = first_row + 20, [], first_row
    while at.get(p, (None,))[0] == ROW:
        rows.append(struct.unpack_from("<H", at[p][1])[0])
        p += 4 + len(at[p][1])
    for row, off in zip(rows, offsets):
        pos += off
        kind, data = at.get(pos, (None, b""))
        if kind not in CELLS or struct.unpack_from("<H", data)[0] != row:
            return {"%s: DBCELL at %d does not point at row %d's first cell" % (name, dbcell.pos, row)}
    return set()


def _sst_problems(stream, recs):
    problems = set()
    try:
        strings = biff.sst_strings(stream)
    except (StopIteration, struct.error, IndexError, UnicodeDecodeError):
        return {"shared strings unreadable"}
    for rec in recs:
        if rec.type == LABELSST and struct.unpack_from("<I", rec.data, 6)[0] >= len(strings):
            problems.add("LABELSST beyond the shared strings")
        if rec.type == EXTSST:
            step = struct.unpack_from("<H", rec.data)[0]
            if (len(rec.data) - 2) // 8 != -(-len(strings) // step):
                problems.add("EXTSST has a bucket for each %d strings but not for %d" % (step, len(strings)))
            for k in range((len(rec.data) - 2) // 8):
                ib, cb = struct.unpack_from("<IH", rec.data, 2 + 8 * k)
                if k * step < len(strings):
                    _, _, pos, rec_pos = strings[k * step]
                    if ib != pos or cb != pos - rec_pos:
                        problems.add("EXTSST bucket %d does not point at its string" % k)
    return problems


def sst_full(stream):
    """Whether one more short string fits neither the shared strings' last record nor the
    last EXTSST bucket."""
    recs = list(biff.records(stream))
    first = next(k for k, r in enumerate(recs) if r.type == SST)
    last = first
    while recs[last + 1].type == CONTINUE:
        last += 1
    ext = next((r for r in recs if r.type == EXTSST), None)
    count = struct.unpack_from("<I", recs[first].data, 4)[0]
    return len(recs[last].data) > 8220 and ext is not None and count % struct.unpack_from("<H", ext.data)[0] == 0


def problems(stream):
    """Every structural fault found; a mark may remove faults but must add none."""
    recs = list(biff.records(stream))
    at = {r.pos: (r.type, r.data) for r in recs}
    subs = biff.substreams(stream)
    out = set()
    bofs = {r.pos for r in recs if r.type == BOF}
    for name, offset, _, _ in biff.boundsheets(subs[0]):
        if offset not in bofs:
            out.add("BOUNDSHEET of %s does not point at a BOF" % name)
    names = [n for n, *_ in biff.boundsheets(subs[0])]
    for name, sheet_recs in zip(names, subs[1:]):
        out |= _sheet_problems(name, sheet_recs, at)
    if any(r.type == SST for r in recs):
        out |= _sst_problems(stream, recs)
    if any(len(r.data) > 8224 for r in recs):
        out.add("a record longer than 8224 bytes")
    return out


def fixed_records(stream):
    """Per substream, the records a mark must leave as they were, in order: all but cells and
    the records that only index or bound them (ROW compared without its column range)."""
    out = []
    for sub in biff.substreams(stream):
        kept, in_sst = [], False
        for rec in sub:
            if rec.type == SST or (in_sst and rec.type == CONTINUE):
                if rec.type == SST:
                    kept.append((SST, None))
                in_sst = True
                continue
            in_sst = False
            if rec.type in CELLS or rec.type == STRING:
                continue
            if rec.type in (INDEX, DBCELL, DIMENSIONS, EXTSST):
                kept.append((rec.type, None))  # there and in its place; contents checked by problems()
                continue
            if rec.type == ROW:
                kept.append((ROW, rec.data[:2] + rec.data[6:]))
            elif rec.type == BOUNDSHEET:
                kept.append((BOUNDSHEET, rec.data[4:]))
            else:
                kept.append((rec.type, rec.data))
        out.append(kept)
    return out
