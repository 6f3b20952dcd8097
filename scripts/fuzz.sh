#!/usr/bin/env bash
# Fuzzes the workbook reader and marker with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for the given seconds (default 60), starting from small workbooks
# made with xlwt and LibreOffice. The fuzzer is built in build/fuzz (scripts/build.sh); the
# corpus it grows is kept there; a crashing input is left in build/fuzz/crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fuzz
fuzzer=$out/tests/workbook/fuzz_workbook
# --ci: a fixed number of runs from a fixed seed and the seeds alone, so that the test suite's
# run is the same on every machine. The test suite runs the fuzzer the build step made.
if [ "${1:-}" = "--ci" ]; then
  limit="-seed=1 -runs=${2:-30000}"
  ci=1
  [ -x "$fuzzer" ] || { echo "No fuzzer at $fuzzer: run scripts/build.sh first." >&2; exit 1; }
else
  limit="-max_total_time=${1:-60}"
  ci=0
  BRASKLET_BUILDS=fuzz "$root/scripts/build.sh" >/dev/null
fi

seeds=$out/seeds
if [ ! -f "$seeds/.made" ]; then
  /usr/bin/python3 "$root/tests/workbooks/make_fixtures.py" --set fuzz-seeds --out "$seeds"
  # LibreOffice's own files, when the host tests have made them.
  for f in basic-lo reordered-lo formulas-lo shared-lo sheet1-lo; do
    src=$root/build/host/tests/workbook/fixtures/$f.xls
    [ -f "$src" ] && cp "$src" "$seeds/"
  done
  touch "$seeds/.made"
fi

corpus=$out/corpus
if [ $ci = 1 ]; then
  corpus=$out/ci-corpus
  rm -rf "$corpus"
fi
mkdir -p "$corpus" "$out/crashes"
cd "$out/crashes"
# shellcheck disable=SC2086
"$fuzzer" $limit -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/crashes/" -print_final_stats=1 "$corpus" "$seeds" \
  "$root/tests/workbook/fuzz-regressions" 2>"$out/last-run.log" || {
  tail -n 60 "$out/last-run.log"
  exit 1
}
grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$out/last-run.log" || true
