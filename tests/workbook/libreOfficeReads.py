"""Opens workbooks in LibreOffice (headless) and writes every sheet of each as CSV, so that a
test can see what another office suite reads from files the engine has marked. One start of
LibreOffice converts them all.

Usage: /usr/bin/python3 libreOfficeReads.py OUTDIR FILE...  (OUTDIR/NAME-SHEET.csv)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workbooks"))
import lo  # noqa: E402

out, files = sys.argv[1], sys.argv[2:]
lo.soffice("--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
           "--outdir", out, *files)
