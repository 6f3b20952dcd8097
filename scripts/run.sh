#!/usr/bin/env bash
# Builds the console and starts it with the simulated phone and its panel. Without a display
# it starts a virtual one, saves a screenshot of the console and the panel, says where, and
# closes the console again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BRASKLET_BUILDS="${BRASKLET_BUILDS:-win64 win32}" "$root/scripts/build.sh"
"$root/scripts/wine-prefix.sh"
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Recordings land in the console's current folder; the phone keeps its memory in its own.
workdir=$root/build/run
mkdir -p "$workdir/phone"
export USBDLL_SIM_DIR="Z:$workdir/phone" USBDLL_SIM_PANEL=1
# The systems the console is made for use the GB2312 (GBK) ANSI code page.
# (wine takes it from the locale's name, even where that Linux locale is not generated).
locale=${BRASKLET_LOCALE:-zh_CN.UTF-8}
wine() { LC_ALL=$locale command wine "$@" 2>/dev/null; }
cd "$workdir"

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting Brasklet on $DISPLAY; recordings go to $workdir"
  exec wine "$root/build/win64/bin/Brasklet.exe"
fi

. "$root/scripts/display.sh"
start_virtual_display 1600x900
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
# A wine desktop draws the windows' frames, which a bare X server without a window manager
# does not.
rm -f "$workdir/phone/usbdll-sim.log"
wine explorer /desktop=Brasklet,1600x900 "$root/build/win64/bin/Brasklet.exe" &
# The console is up once it has bound its window to the phone.
for _ in $(seq 1 60); do
  grep -q BindWindow "$workdir/phone/usbdll-sim.log" 2>/dev/null && break
  sleep 0.5
done
sleep 2
shot=$root/build/screenshots/console.png
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "No display was set: Brasklet ran on the virtual display $DISPLAY."
echo "Screenshot of the console and the phone panel: $shot"
