#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests, the engine's tests as a 32-bit
# program under qemu, the Windows tests under wine on a virtual display, and the checks of the
# i686 build's files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/wine-prefix.sh"

. "$root/scripts/display.sh"
start_virtual_display 1600x1024
cleanup() {
  WINEPREFIX=$root/build/wineprefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

status=0
for dir in host host32 win32 win64; do
  echo "== tests: $dir"
  ctest --test-dir "$root/build/$dir" --output-on-failure -j "${BRASKLET_TEST_JOBS:-1}" || status=1
done
exit $status
