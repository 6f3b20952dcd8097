#!/usr/bin/env bash
# Runs the benchmarks against the host build (scripts/build.sh first): the event log's cost per
# call (also under wine, with the win64 build), then the workbook's, .xls and .xlsx. Not a test:
# it prints ratios and their goals.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/build/host/bench/bench_trace" "$root/build/bench"
echo
# The same under wine, where the console writes its log, when the Windows build is there.
if [ -f "$root/build/win64/bench/bench_trace.exe" ]; then
  echo "Under wine:"
  "$root/scripts/wine-run.sh" "$root/build/win64/bench/bench_trace.exe" "Z:$root/build/bench" 2>/dev/null
  echo
fi
/usr/bin/python3 "$root/bench/bench.py" --serialbook "$root/build/host/tools/serialbook" \
  --click "$root/build/host/bench/bench_click" --scan "$root/build/host/bench/bench_scan" \
  --freexl "$root/build/host/bench/bench_freexl" --work "$root/build/bench"
echo
/usr/bin/python3 "$root/bench/bench_xlsx.py" --serialbook "$root/build/host/tools/serialbook" \
  --inflate "$root/build/host/bench/bench_inflate" --work "$root/build/bench"
