#!/usr/bin/env bash
# Runs the benchmarks against the host build (scripts/build.sh first): the event log's cost per
# call, then the workbook's, .xls and .xlsx. Not a test: it prints ratios and their goals.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/build/host/bench/bench_trace" "$root/build/bench"
echo
/usr/bin/python3 "$root/bench/bench.py" --serialbook "$root/build/host/tools/serialbook" \
  --click "$root/build/host/bench/bench_click" --work "$root/build/bench"
echo
/usr/bin/python3 "$root/bench/bench_xlsx.py" --serialbook "$root/build/host/tools/serialbook" \
  --rezip "$root/build/host/bench/bench_rezip" --work "$root/build/bench"
