#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests and the fuzzer, and the Windows tests of
# both builds under wine, each build on a virtual display and in a wine prefix of its own
# (build/wineprefix-test, build/wineprefix-test32): a display lock holds within one ctest only,
# and a console started with scripts/run.sh keeps running meanwhile. Where this machine runs no
# 32-bit programs, the i686 build's tests that run them are reported as not run.
#
# Each build's tests start as soon as that build is done, while the next builds go on at a lower
# priority: the Windows tests spend most of their time waiting on wine and the display, and the
# builds take the time they leave. The builds come in scripts/builds.sh's order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-tools.sh" test
export BRASKLET_WINE_UNMANAGED=1
logs=$root/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# Each Windows build's prefix, made (or found ready) while the first build runs, and one beside
# it for each other DPI the window is tested at (BRASKLET_DPI in scripts/wine-run.sh; the DPIs are
# those of tests/window/CMakeLists.txt).
other_dpis="144 192"
declare -A prefix_of prefix_pids display_of
prefix_of[win64]=$root/build/wineprefix-test
prefix_of[win32]=$root/build/wineprefix-test32
for dir in win64 win32; do
  WINEPREFIX=${prefix_of[$dir]} "$root/scripts/wine-prefix.sh" >"$logs/wine-prefix-$dir.log" 2>&1 &
  prefix_pids[$dir]=$!
  for dpi in $other_dpis; do
    BRASKLET_DPI=$dpi WINEPREFIX=${prefix_of[$dir]}-dpi$dpi "$root/scripts/wine-prefix.sh" \
      >"$logs/wine-prefix-$dir-$dpi.log" 2>&1 &
    prefix_pids[$dir]+=" $!"
  done
done
# The prefixes of a build: its own and its other DPIs'.
prefixes_of() {
  local dpi
  echo "${prefix_of[$1]}"
  for dpi in $other_dpis; do echo "${prefix_of[$1]}-dpi$dpi"; done
}

. "$root/scripts/display.sh"
# As large as a screen of 192 DPI, where the window is twice its 96-DPI size.
start_virtual_display 3840x2160
xvfb_pids=($xvfb_pid)
display_of[win64]=$DISPLAY
# The i686 build's display: always a virtual one of its own.
saved_display=$DISPLAY
unset DISPLAY
start_virtual_display 3840x2160
xvfb_pids+=($xvfb_pid)
display_of[win32]=$DISPLAY
export DISPLAY=$saved_display
# Each database test starts a throwaway PostgreSQL server of its own (scripts/with-database.sh):
# some stop their server or cut its connections on purpose, and the builds' tests run at once.
pids=() names=()
cleanup() {
  [ ${#pids[@]} = 0 ] || kill "${pids[@]}" 2>/dev/null || true
  local dir prefix
  for dir in win64 win32; do
    for prefix in $(prefixes_of "$dir"); do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  done
  [ ${#xvfb_pids[@]} = 0 ] || kill "${xvfb_pids[@]}" 2>/dev/null || true
}
trap cleanup EXIT

# Per Windows build, one server for every test's wine process, up before the first and kept
# between them, and the prefix's own processes (services, devices) started now: started by a
# test, they would hold its output open, and ctest would wait on that test until the last wine
# process ends. The desktop is held open until the end for the same reason
# (tests/holdDesktop.cpp).
start_wine() {
  local pid prefix holder=$root/build/$1/bin/holdDesktop.exe
  for pid in ${prefix_pids[$1]}; do
    wait "$pid" || { cat "$logs"/wine-prefix-"$1"*.log; return 1; }
  done
  for prefix in $(prefixes_of "$1"); do
    local env=(env WINEPREFIX="$prefix" DISPLAY="${display_of[$1]}")
    "${env[@]}" wineserver -p
    "${env[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1
    [ ! -f "$holder" ] || "${env[@]}" wine "$holder" </dev/null >/dev/null 2>&1 &
  done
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
  case $dir in
  win64 | win32) start_wine "$dir" ;;
  esac
  (
    case $dir in
    win64 | win32) export WINEPREFIX=${prefix_of[$dir]} DISPLAY=${display_of[$dir]} ;;
    esac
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
