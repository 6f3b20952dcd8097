#!/usr/bin/env bash
# Runs the workbook benchmark against the host build (scripts/build.sh first). Not a test:
# it prints ratios and their goals.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/bench/bench.py" --serialbook "$root/build/host/tools/serialbook" \
  --click "$root/build/host/bench/bench_click" --work "$root/build/bench"
