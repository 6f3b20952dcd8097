"""LibreOffice headless, with a profile of its own so that runs never share state (or a lock)
with a desktop session. The tests share one profile (BRASKLET_LO_PROFILE, made by the first
start, which is the slow one) and hold a lock on it, since two starts on one profile at once
would hand their work to each other; elsewhere each process makes a private one."""
import atexit
import os
import shutil
import subprocess
import tempfile

_profile = None

# Macros for what --convert-to cannot do: a password to open, and a CSV read into a document
# whose default fonts the caller names (a CSV brings none, and the machine's would be taken).
MACROS = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Encrypt(src As String, dst As String, pw As String)
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot; : load(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(src), &quot;_blank&quot;, 0, load())
  Dim store(1) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot; : store(0).Value = &quot;MS Excel 97&quot;
  store(1).Name = &quot;Password&quot; : store(1).Value = pw
  doc.storeToURL(ConvertToURL(dst), store())
  doc.close(True)
End Sub
Sub CsvToXls(src As String, dst As String, options As String, latin As String, asian As String)
  Dim load(2) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot; : load(0).Value = True
  load(1).Name = &quot;FilterName&quot; : load(1).Value = &quot;Text - txt - csv (StarCalc)&quot;
  load(2).Name = &quot;FilterOptions&quot; : load(2).Value = options
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(src), &quot;_blank&quot;, 0, load())
  defaults = doc.createInstance(&quot;com.sun.star.sheet.Defaults&quot;)
  defaults.CharFontName = latin
  defaults.CharFontNameAsian = asian
  defaults.CharFontNameComplex = latin
  &apos; The import fitted the columns to texts measured in the machine&apos;s fonts: they get the
  &apos; standard width back.
  sheet = doc.Sheets.getByIndex(0)
  cursor = sheet.createCursor()
  cursor.gotoEndOfUsedArea(False)
  last = cursor.RangeAddress.EndColumn
  For column = 0 To last
    sheet.Columns.getByIndex(column).Width = sheet.Columns.getByIndex(last + 1).Width
  Next
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot; : store(0).Value = &quot;MS Excel 97&quot;
  doc.storeToURL(ConvertToURL(dst), store())
  doc.close(True)
End Sub
</script:module>
"""


def _profile_dir():
    global _profile
    if _profile is None and os.environ.get("BRASKLET_LO_PROFILE"):
        _profile = os.path.abspath(os.environ["BRASKLET_LO_PROFILE"])
        os.makedirs(_profile, exist_ok=True)
    if _profile is None:
        _profile = tempfile.mkdtemp(prefix="brasklet-lo-")
        atexit.register(shutil.rmtree, _profile, True)
    return _profile


def soffice(*args):
    """One start of LibreOffice headless with the given arguments."""
    cmd = ["soffice", "-env:UserInstallation=file://" + _profile_dir(), "--headless", "--norestore", *args]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)


def convert(paths, target, outdir, infilter=None):
    """Converts every file in one start of LibreOffice; target e.g. 'xls:MS Excel 97' or 'fods'.
    Returns the output paths."""
    os.makedirs(outdir, exist_ok=True)
    soffice(*(["--infilter=" + infilter] if infilter else []), "--convert-to", target, "--outdir", outdir, *paths)
    ext = target.split(":")[0]
    out = [os.path.join(outdir, os.path.splitext(os.path.basename(p))[0] + "." + ext) for p in paths]
    missing = [p for p in out if not os.path.exists(p)]
    if missing:
        raise RuntimeError("LibreOffice did not write %s" % missing)
    return out


def _macro(name, src, *args):
    """Runs one of MACROS, on the file src, in a start of LibreOffice."""
    basic = os.path.join(_profile_dir(), "user", "basic", "Standard")
    if not os.path.isdir(basic):
        convert([src], "fods", os.path.join(_profile_dir(), "first-start"))  # makes the profile
    with open(os.path.join(basic, "Module1.xba"), "w") as f:
        f.write(MACROS)
    soffice('macro:///Standard.Module1.%s(%s)' % (name, ",".join('"%s"' % a for a in (os.path.abspath(src),) + args)))


def encrypt(src, dst, password):
    """Saves src as an .xls protected by a password to open (a FILEPASS workbook)."""
    _macro("Encrypt", src, os.path.abspath(dst), password)
    if not os.path.exists(dst):
        raise RuntimeError("LibreOffice did not write %s" % dst)


def csv_to_xls(src, dst, options, fonts):
    """Reads a CSV with LibreOffice's import (options as for its filter, e.g. '44,34,76,1') into
    a document whose default fonts are fonts["latin"] and fonts["asian"], saved as .xls."""
    _macro("CsvToXls", src, os.path.abspath(dst), options, fonts["latin"], fonts["asian"])
    if not os.path.exists(dst):
        raise RuntimeError("LibreOffice did not write %s" % dst)
