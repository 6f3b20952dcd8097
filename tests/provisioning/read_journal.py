"""An independent reader of a station journal: Python's csv module, as a spreadsheet would.

    read_journal.py FILE    prints each record, its fields in UTF-8 as hex, separated by spaces;
                            exits 1 when the file does not begin with the UTF-8 byte-order mark
"""
import csv
import sys

with open(sys.argv[1], "rb") as f:
    if not f.read(3) == b"\xef\xbb\xbf":
        sys.exit(1)
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for record in csv.reader(f, strict=True):
        print(" ".join(field.encode("utf-8").hex() or "-" for field in record))
