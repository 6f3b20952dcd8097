#!/usr/bin/env bash
# Makes the project's own wine prefix (once): no Mono/Gecko prompts, no crash dialog (a crash
# fails a test instead of hanging it), and the window's font "宋体" mapped to a CJK font
# that Debian ships.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/.brasklet-ready" ] && exit 0
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
reg() { wine reg add "$@" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
for face in 宋体 SimSun 'MS Shell Dlg' 'MS Shell Dlg 2' Tahoma; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d 'WenQuanYi Zen Hei'
done
wineserver -w
touch "$WINEPREFIX/.brasklet-ready"
