"""A zip writer that leaves every layout choice to its caller: stored or deflated entries, data
descriptors (bit 3), ZIP64 extra fields in the local headers and the central directory, the ZIP64
end records, an archive comment. Python's own zipfile decides these for itself; the fixtures need
each of them on purpose. Reading stays with zipfile, an independent reader."""
import struct
import zipfile
import zlib

LOCAL, CENTRAL, END, END64, LOCATOR, DESCRIPTOR = 0x04034B50, 0x02014B50, 0x06054B50, 0x06064B50, 0x07064B50, 0x08074B50
TIME, DATE = 0x6000, 0x5A2F  # 2025-01-15 12:00


def read_entries(path):
    """[(name, bytes)] in the archive's order."""
    with zipfile.ZipFile(path) as z:
        return [(i.filename, z.read(i)) for i in z.infolist()]


def write_zip(path, entries, method="deflate", descriptor=False, zip64=False, end64=False, comment=b"",
              tweak=None):
    """entries: [(name, bytes)]. tweak(name, fields) may change an entry's fields before it is
    written: a dict with crc, method, flags, local_size, size, compressed (the data)."""
    out, central = bytearray(), bytearray()
    for name, data in entries:
        raw = name.encode("utf-8")
        if method == "store":
            compressed, code = data, 0
        else:
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
            compressed, code = c.compress(data) + c.flush(), 8
        f = {"crc": zlib.crc32(data), "method": code, "flags": 0x0800 | (0x0008 if descriptor else 0),
             "size": len(data), "local_size": len(data), "compressed": compressed}
        if tweak:
            tweak(name, f)
        data_len, comp = f["size"], f["compressed"]
        offset = len(out)
        version = 45 if zip64 else 20
        if descriptor:
            lcrc, lcomp, lsize = 0, 0, 0
        else:
            lcrc, lcomp, lsize = f["crc"], len(comp), f["local_size"]
        extra = b""
        if zip64:
            extra = struct.pack("<HHQQ", 1, 16, lsize, lcomp)
            lcomp = lsize = 0xFFFFFFFF
        out += struct.pack("<IHHHHHIIIHH", LOCAL, version, f["flags"], f["method"], TIME, DATE, lcrc, lcomp, lsize,
                           len(raw), len(extra)) + raw + extra + comp
        if descriptor:
            if zip64:
                out += struct.pack("<IIQQ", DESCRIPTOR, f["crc"], len(comp), data_len)
            else:
                out += struct.pack("<IIII", DESCRIPTOR, f["crc"], len(comp), data_len)
        cextra, csize, ccomp, coff = b"", data_len, len(comp), offset
        if zip64:
            cextra = struct.pack("<HHQQQ", 1, 24, data_len, len(comp), offset)
            csize = ccomp = coff = 0xFFFFFFFF
        central += struct.pack("<IHHHHHHIIIHHHHHII", CENTRAL, 0x031E, version, f["flags"], f["method"], TIME, DATE,
                               f["crc"], ccomp, csize, len(raw), len(cextra), 0, 0, 0, 0, coff) + raw + cextra
    start, n = len(out), len(entries)
    out += central
    if end64:
        at = len(out)
        out += struct.pack("<IQHHIIQQQQ", END64, 44, 45, 45, 0, 0, n, n, len(central), start)
        out += struct.pack("<IIQI", LOCATOR, 0, at, 1)
        out += struct.pack("<IHHHHIIH", END, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, len(comment))
    else:
        out += struct.pack("<IHHHHIIH", END, 0, 0, n, n, len(central), start, len(comment))
    out += comment
    with open(path, "wb") as f:
        f.write(out)


def raw_entries(path):
    """{name: (local header bytes, stored bytes, central record without its offset)}: what a copy
    of an entry must keep."""
    with open(path, "rb") as f:
        data = f.read()
    out = {}
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            at = i.header_offset
            n, m = struct.unpack_from("<HH", data, at + 26)
            header = data[at:at + 30 + n + m]
            stored = data[at + 30 + n + m:at + 30 + n + m + i.compress_size]
            out[i.filename] = (header, stored, (i.CRC, i.compress_size, i.file_size, i.compress_type, i.flag_bits))
    return out
