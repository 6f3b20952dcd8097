"""Opens workbooks in LibreOffice (headless) and writes every sheet of each as CSV, so that a
test can see what another office suite reads from files the engine has marked.

Usage: /usr/bin/python3 libreOfficeReads.py OUTDIR PROFILEDIR FILE...  (OUTDIR/NAME-SHEET.csv)"""
import os
import subprocess
import sys

out, profile, files = sys.argv[1], sys.argv[2], sys.argv[3:]
subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.abspath(profile), "--headless", "--convert-to",
                "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir", out] + files,
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
