#!/usr/bin/env bash
# The window's serial tests under wine, then xlrd reads back every workbook they left.
set -euo pipefail
wine_run=$1 tests_exe=$2 fixtures=$3 results=$4 filter=$5
rm -rf "$results"
mkdir -p "$results"
"$wine_run" "$tests_exe" --gtest_filter="$filter"
/usr/bin/python3 "$(dirname "$0")/../workbooks/check_workbooks.py" results "$fixtures" "$results"
