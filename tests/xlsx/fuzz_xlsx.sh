#!/usr/bin/env bash
# Fuzzes the .xlsx zip reader and sheet reader with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, each for the given seconds (default 60), from the fixtures' zips and
# their sheet parts. The fuzzers are built in build/fuzz (scripts/build.sh); the corpora they grow
# are kept there; a crashing input is left in build/fuzz/crashes-xlsx.
#   tests/xlsx/fuzz_xlsx.sh [SECONDS] [FIXTURES]      FIXTURES: the folder xlsx.fixtures writes
#   tests/xlsx/fuzz_xlsx.sh --ci FIXTURES             a fixed number of runs from a fixed seed
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/fuzz
if [ "${1:-}" = "--ci" ]; then
  limit="-seed=1 -runs=${XLSX_FUZZ_RUNS:-20000}"
  ci=1
  fixtures=$2
else
  limit="-max_total_time=${1:-60}"
  ci=0
  fixtures=${2:-$root/build/host/tests/xlsx/fixtures}
  BRASKLET_BUILDS=fuzz "$root/scripts/build.sh" >/dev/null
fi

seeds=$out/xlsx-seeds
rm -rf "$seeds"
mkdir -p "$seeds/zip" "$seeds/sheet" "$out/crashes-xlsx"
cp "$fixtures"/*.xlsx "$seeds/zip/" 2>/dev/null || true
# Each fixture's worksheet parts, as the sheet target takes them.
/usr/bin/python3 - "$fixtures" "$seeds/sheet" <<'PY'
import glob, os, sys, zipfile
for path in glob.glob(os.path.join(sys.argv[1], "*.xlsx")):
    try:
        with zipfile.ZipFile(path) as z:
            for i, name in enumerate(n for n in z.namelist() if "worksheets/" in n and n.endswith(".xml")):
                with open(os.path.join(sys.argv[2], "%s-%d.xml" % (os.path.basename(path), i)), "wb") as f:
                    f.write(z.read(name))
    except Exception:
        pass
PY

for target in zip sheet; do
  fuzzer=$out/tests/xlsx/fuzz_xlsx_$target
  [ -x "$fuzzer" ] || { echo "No fuzzer at $fuzzer: run scripts/build.sh first." >&2; exit 1; }
  corpus=$out/xlsx-corpus-$target
  [ $ci = 1 ] && rm -rf "$corpus"
  mkdir -p "$corpus"
  # shellcheck disable=SC2086
  (cd "$out/crashes-xlsx" && "$fuzzer" $limit -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/crashes-xlsx/$target-" -print_final_stats=1 "$corpus" "$seeds/$target" \
    "$root/tests/xlsx/fuzz-regressions/$target" 2>"$out/last-xlsx-$target.log") || {
    tail -n 60 "$out/last-xlsx-$target.log"
    exit 1
  }
  echo "$target: $(grep -E '^stat::number_of_executed_units' "$out/last-xlsx-$target.log")"
done
