#!/usr/bin/env bash
# Runs a Windows program under wine64 in the project's prefix; CTest's emulator for the
# Windows builds. Without a display it borrows a virtual one. With BRASKLET_DPI set to another
# DPI than 96 it runs in a prefix of its own beside that one, whose screen has that DPI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
if [ "${BRASKLET_DPI:-96}" != 96 ]; then
  export WINEPREFIX=$WINEPREFIX-dpi$BRASKLET_DPI
fi
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@"
fi
exec wine "$@"
