#!/usr/bin/env bash
# The include check itself: on a copy of the tree, each forbidden include below (into or out of
# the workbook's engines and file layer) must make it fail naming the file, and each allowed one
# must leave it passing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
(cd "$root" && tar cf - --exclude=./build --exclude=./.git --exclude=./tests . ) | tar xf - -C "$copy"
cp "$root/scripts/check-includes.sh" "$copy/check.sh"
failures=0
# verdict  the including file           the header it includes
cases="
forbidden  workbook/xls/probe.cpp      workbook/xlsx/zipArchive.h
forbidden  workbook/xlsx/probe.cpp     workbook/xls/biffRecords.h
forbidden  workbook/xls/probe.cpp      workbook/serialBook.h
forbidden  workbook/xlsx/probe.h       workbook/workbookQuery.h
forbidden  workbook/xlsx/probe.cpp     workbook/serialSet.h
forbidden  workbook/xls/probe.h        workbook/xlsx/listWalk.h
forbidden  workbook/file/probe.cpp     workbook/xls/bytes.h
forbidden  workbook/file/probe.cpp     workbook/cellValue.h
forbidden  workbook/file/probe.cpp     workbook/serialBook.h
forbidden  serials/probe.cpp           workbook/xls/bytes.h
forbidden  tools/probe.cpp             workbook/xlsx/zipArchive.h
forbidden  provisioning/probe.cpp      workbook/file/fileLayer.h
forbidden  database/probe.cpp          workbook/serialBook.h
allowed    workbook/probe.cpp          workbook/xls/serialTable.h
allowed    workbook/probe.cpp          workbook/file/fileLayer.h
allowed    workbook/xls/probe.cpp      workbook/workbookTexts.h
allowed    workbook/xlsx/probe.cpp     workbook/flagMarkPlan.h
allowed    workbook/xls/probe.h        workbook/listCursor.h
allowed    workbook/xlsx/probe.cpp     workbook/listCursor.h
allowed    workbook/xlsx/probe.cpp     workbook/file/pieces.h
allowed    workbook/file/probe.cpp     workbook/workbookTexts.h
allowed    tools/probe.cpp             workbook/serialBook.h
"
while read -r verdict file header; do
  [ -n "$verdict" ] || continue
  printf '#include "%s"\n' "$header" >"$copy/$file"
  if out=$("$copy/check.sh" "$copy" 2>&1); then got=allowed; else got=forbidden; fi
  if [ "$got" != "$verdict" ]; then
    echo "FAIL: $file including $header: $got, expected $verdict. $out"
    failures=$((failures + 1))
  elif [ "$got" = forbidden ] && ! grep -qF "$file includes $header" <<<"$out"; then
    echo "FAIL: $file including $header: the report does not name it: $out"
    failures=$((failures + 1))
  fi
  rm "$copy/$file"
done <<<"$cases"
# The tree as it is passes.
"$copy/check.sh" "$copy" || { echo "FAIL: the tree itself"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "include check: every case as expected"
exit $((failures > 0))
