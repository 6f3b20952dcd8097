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

ENCRYPT_MACRO = """<?xml version="1.0" encoding="UTF-8"?>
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


def encrypt(src, dst, password):
    """Saves src as an .xls protected by a password to open (a FILEPASS workbook)."""
    basic = os.path.join(_profile_dir(), "user", "basic", "Standard")
    if not os.path.isdir(basic):
        convert([src], "fods", os.path.join(_profile_dir(), "first-start"))  # makes the profile
    with open(os.path.join(basic, "Module1.xba"), "w") as f:
        f.write(ENCRYPT_MACRO)
    soffice('macro:///Standard.Module1.Encrypt("%s","%s","%s")' % (os.path.abspath(src), os.path.abspath(dst), password))
    if not os.path.exists(dst):
        raise RuntimeError("LibreOffice did not write %s" % dst)
