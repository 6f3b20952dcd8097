#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests and the fuzzer, the Windows tests under
# wine on a virtual display, and the checks of the i686 build's files. The tests use a wine
# prefix and server of their own (build/wineprefix-test), so a console started with
# scripts/run.sh keeps running meanwhile.
#
# Each build's tests start as soon as that build is done, while the next builds go on at a lower
# priority: the Windows tests spend most of their time waiting on wine and the display, and the
# builds take the time they leave. The builds come in scripts/builds.sh's order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-tools.sh" test
export WINEPREFIX=$root/build/wineprefix-test BRASKLET_WINE_UNMANAGED=1
logs=$root/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# The prefixes are made (or found ready) while the first build runs: the tests' own, and one
# beside it for each other DPI the window is tested at (BRASKLET_DPI in scripts/wine-run.sh;
# the DPIs are those of tests/window/CMakeLists.txt).
other_dpis="144 192"
prefixes=("$WINEPREFIX")
prefix_pids=()
"$root/scripts/wine-prefix.sh" >"$logs/wine-prefix.log" 2>&1 &
prefix_pids+=($!)
for dpi in $other_dpis; do
  prefixes+=("$WINEPREFIX-dpi$dpi")
  BRASKLET_DPI=$dpi WINEPREFIX=$WINEPREFIX-dpi$dpi "$root/scripts/wine-prefix.sh" >"$logs/wine-prefix-$dpi.log" 2>&1 &
  prefix_pids+=($!)
done

. "$root/scripts/display.sh"
# As large as a screen of 192 DPI, where the window is twice its 96-DPI size.
start_virtual_display 3840x2160
# Each database test starts a throwaway PostgreSQL server of its own (scripts/with-database.sh):
# some stop their server or cut its connections on purpose, and the builds' tests run at once.
pids=() names=()
cleanup() {
  [ ${#pids[@]} = 0 ] || kill "${pids[@]}" 2>/dev/null || true
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# One server for every test's wine process, up before the first and kept between them, and the
# prefix's own processes (services, devices) started now: started by a test, they would hold its
# output open, and ctest would wait on that test until the last wine process ends. The desktop
# is held open until the end for the same reason (tests/holdDesktop.cpp).
wine_ready=0
start_wine() {
  [ "$wine_ready" = 0 ] || return 0
  local pid prefix holder=$root/build/win64/bin/holdDesktop.exe
  for pid in "${prefix_pids[@]}"; do
    wait "$pid" || { cat "$logs"/wine-prefix*.log; return 1; }
  done
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -p
    WINEPREFIX=$prefix wine cmd /c exit </dev/null >/dev/null 2>&1
    [ ! -f "$holder" ] || WINEPREFIX=$prefix wine "$holder" </dev/null >/dev/null 2>&1 &
  done
  wine_ready=1
}

# Within a build, tests that share the display or LibreOffice's profile hold a resource lock and
# the rest run side by side; the builds' test runs go side by side too, each one's output shown
# when it ends.
jobs=${BRASKLET_TEST_JOBS:-$(nproc)}
. "$root/scripts/builds.sh"
"$root/scripts/build.sh" --configure  # all at once: configuring is mostly waiting on one core
for dir in $builds; do
  configure_args "$dir"
  if [ ${#pids[@]} = 0 ]; then
    BRASKLET_BUILDS=$dir "$root/scripts/build.sh"
  else
    BRASKLET_BUILDS=$dir nice -n "${BRASKLET_BUILD_NICE:-10}" "$root/scripts/build.sh"
  fi
  echo "== $dir built at ${SECONDS} s"
  [ "$tested" = 1 ] || continue
  start_wine
  (
    status=0
    ctest --test-dir "$root/build/$dir" --output-on-failure -j "$jobs" --timeout 900 || status=$?
    echo "== $dir tested at ${SECONDS} s"
    exit $status
  ) >"$logs/$dir.log" 2>&1 &
  pids+=($!) names+=("$dir")
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  echo "== tests: ${names[$i]}"
  cat "$logs/${names[$i]}.log"
done
exit $status
