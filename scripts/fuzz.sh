#!/usr/bin/env bash
# Fuzzes the workbook reader and marker with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer for the given seconds (default 60), starting from small workbooks
# made with xlwt and LibreOffice. Builds in build/fuzz; keeps the corpus it grows there; a
# crashing input is left in build/fuzz/crashes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --ci: a fixed number of runs from a fixed seed and the seeds alone, so that the test suite's
# run is the same on every machine.
if [ "${1:-}" = "--ci" ]; then
  limit="-seed=1 -runs=${2:-30000}"
  ci=1
else
  limit="-max_total_time=${1:-60}"
  ci=0
fi
out=$root/build/fuzz
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

[ -f "$out/build.ninja" ] || cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRASKLET_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$out" --target fuzz_workbook >/dev/null

seeds=$out/seeds
if [ ! -f "$seeds/.made" ]; then
  mkdir -p "$seeds"
  /usr/bin/python3 - "$seeds" <<'PY'
import sys, xlwt
out = sys.argv[1]
for n, rows in enumerate([[(1001, 1), (1002, 0)], [("A", "1"), ("B", None), ("C", "x")], [(i, i % 2) for i in range(40)]]):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Sheet1")
    ws.write(0, 0, "序列号")
    ws.write(0, 1, "标志")
    for r, (s, f) in enumerate(rows, 1):
        ws.write(r, 0, s)
        if f is None:
            ws.write(r, 1, None, xlwt.easyxf("font: bold on"))
        else:
            ws.write(r, 1, f)
    wb.add_sheet("其他").write(0, 0, "x")
    wb.save("%s/seed%d.xls" % (out, n))
PY
  # LibreOffice's own files, when the host tests have made them.
  for f in basic-lo reordered-lo formulas-lo shared-lo sheet1-lo; do
    src=$root/build/host/tests/serials/fixtures/$f.xls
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
"$out/tests/serials/fuzz_workbook" $limit -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/crashes/" -print_final_stats=1 "$corpus" "$seeds" \
  "$root/tests/serials/fuzz-regressions" 2>"$out/last-run.log" || {
  tail -n 60 "$out/last-run.log"
  exit 1
}
grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$out/last-run.log" || true
