#!/usr/bin/env bash
# Makes a wine prefix for the project (build/wineprefix unless WINEPREFIX says another): no
# Mono/Gecko prompts, no crash dialog (a crash fails a test instead of hanging it), and the
# window's font "宋体" mapped to a Song face that Debian ships, whose strokes stay whole at 13
# pixels and whose Latin letters are narrow enough for the radio captions. With
# BRASKLET_WINE_UNMANAGED=1 (the test runs' prefix, on a bare virtual display) wine manages
# its windows itself: with no window manager to answer, it would otherwise wait 2 s each time
# a window is hidden, a message box closed for one. BRASKLET_DPI (default 96) is the screen's
# DPI in the prefix (its LogPixels), for the tests of the window at other scales. Made again when
# this script or a setting changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
font=${BRASKLET_FONT:-AR PL UMing CN}  # another face, to compare
unmanaged=${BRASKLET_WINE_UNMANAGED:-0}
dpi=${BRASKLET_DPI:-96}
stamp=$({ cat "$0"; echo "$font $unmanaged $dpi"; } | sha1sum | cut -d' ' -f1)
[ "$(cat "$WINEPREFIX/.brasklet-ready" 2>/dev/null)" = "$stamp" ] && exit 0
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
reg() { wine reg add "$@" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
for face in 宋体 SimSun 'MS Shell Dlg' 'MS Shell Dlg 2' Tahoma; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$font"
done
if [ "$unmanaged" = 1 ]; then
  reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
else
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
fi
# Last, once wineboot's own defaults are written.
wineserver -w
reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | grep -qi "0x$(printf %x "$dpi")\b" || {
  echo "The prefix $WINEPREFIX did not take LogPixels $dpi." >&2
  exit 1
}
wineserver -w
echo "$stamp" >"$WINEPREFIX/.brasklet-ready"
