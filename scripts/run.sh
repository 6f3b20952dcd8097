#!/usr/bin/env bash
# Builds the console and starts it with the simulated phone and its panel. Without a display
# it starts a virtual one, saves a screenshot of the console and the panel, says where, and
# closes the console again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-tools.sh" run
BRASKLET_BUILDS="${BRASKLET_BUILDS:-win64 win32}" "$root/scripts/build.sh"
"$root/scripts/wine-prefix.sh"
export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Recordings land in the console's current folder; the phone keeps its memory in its own.
workdir=$root/build/run
mkdir -p "$workdir/phone"
export USBDLL_SIM_DIR="Z:$workdir/phone" USBDLL_SIM_PANEL=1
# The systems the console is made for use the GB2312 (GBK) ANSI code page.
# (wine takes it from the locale's name, even where that Linux locale is not generated). Only
# wine's environment gets it: the shell would warn that it cannot switch to a locale that is not
# generated here.
locale=${BRASKLET_LOCALE:-zh_CN.UTF-8}
wine() { env LC_ALL="$locale" wine "$@" 2>/dev/null; }
cd "$workdir"

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting Brasklet on $DISPLAY; recordings go to $workdir"
  wine "$root/build/win64/bin/Brasklet.exe"
  exit
fi

. "$root/scripts/display.sh"
start_virtual_display 1600x900
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
# A wine desktop draws the windows' frames, which a bare X server without a window manager
# does not.
rm -f "$workdir/phone/usbdll-sim.log"
wine explorer /desktop=Brasklet,1600x900 "$root/build/win64/bin/Brasklet.exe" &
console_pid=$!
# The console is up once it has bound its window to the phone.
log=$workdir/phone/usbdll-sim.log
bound=0
for _ in $(seq 1 120); do
  grep -q BindWindow "$log" 2>/dev/null && { bound=1; break; }
  kill -0 $console_pid 2>/dev/null || break  # the console ended without binding
  sleep 0.5
done
if [ $bound = 0 ]; then
  if kill -0 $console_pid 2>/dev/null; then
    echo "Brasklet did not bind to the phone within a minute (no BindWindow in $log)." >&2
  else
    echo "Brasklet ended without binding to the phone (no BindWindow in $log)." >&2
  fi
  echo "No screenshot was taken; on a display (DISPLAY set) its own messages show." >&2
  exit 1
fi
shot=$root/build/screenshots/console.png
mkdir -p "$(dirname "$shot")"
# The windows are drawn once two screenshots in a row are the same.
previous=$(mktemp --suffix=.png)
for _ in $(seq 1 40); do
  import -window root "$shot"
  cmp -s "$shot" "$previous" && break
  cp "$shot" "$previous"
  sleep 0.25
done
rm -f "$previous"
echo "No display was set: Brasklet ran on the virtual display $DISPLAY."
echo "Screenshot of the console and the phone panel: $shot"
