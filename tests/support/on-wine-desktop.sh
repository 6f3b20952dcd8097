#!/usr/bin/env bash
# on-wine-desktop.sh PROGRAM.exe ARGS...: a GoogleTest program under wine (scripts/wine-run.sh)
# on a wine desktop of its own, a window of the X display that holds every window the program
# and the consoles it starts open. On a bare X display, without a window manager, wine can lose
# the activation to its own desktop when a window closes and its owner takes over (the X focus
# it asks for may be dated before the close and is then refused); inside a wine desktop the X
# focus stays on that one window and the activation is wine's alone. The desktop does not hand
# back the program's exit code, so the outcome is read from the program's report.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
shift
report=$(mktemp -d)
trap 'rm -rf "$report"' EXIT
# As large as the test run's virtual display: the desktop outlives the program while the prefix's
# server runs, and every window the prefix opens afterwards is held to its size (a window at
# 192 DPI is 1810 pixels wide).
"$root/scripts/wine-run.sh" explorer /desktop=tests,3840x2160 "Z:$program" --gtest_output="xml:Z:$report/report.xml" "$@"
if [ ! -f "$report/report.xml" ]; then
  echo "The tests did not finish: no report." >&2
  exit 1
fi
grep -q '<testsuites [^>]*failures="0" [^>]*errors="0"' "$report/report.xml" ||
  { echo "Some tests failed." >&2; exit 1; }
