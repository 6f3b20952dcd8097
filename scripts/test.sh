#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests and the fuzzer, the Windows tests under
# wine on a virtual display, and the checks of the i686 build's files. The tests use a wine
# prefix and server of their own (build/wineprefix-test), so a console started with
# scripts/run.sh keeps running meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export WINEPREFIX=$root/build/wineprefix-test
"$root/scripts/wine-prefix.sh"

. "$root/scripts/display.sh"
start_virtual_display 1600x1024
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# One server for every test's wine process, up before the first and kept between them.
wineserver -p

# Tests that share the display or a phone's state folder hold a resource lock; the rest run
# side by side.
jobs=${BRASKLET_TEST_JOBS:-$(nproc)}
status=0
. "$root/scripts/builds.sh"
for dir in $builds; do
  configure_args "$dir"
  [ "$tested" = 1 ] || continue
  echo "== tests: $dir"
  ctest --test-dir "$root/build/$dir" --output-on-failure -j "$jobs" --timeout 900 || status=1
done
exit $status
