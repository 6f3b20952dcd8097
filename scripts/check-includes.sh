#!/usr/bin/env bash
# Fails when a folder includes a folder it may not use: the README's "who may use whom", kept
# true. Each line: a folder, then the folders it may include besides itself. Tests may use all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
allowed="
common
serials
workbook      serials common
database      serials common
provisioning  trace serials workbook database view device common
device        common
view          device common
commands      view device common
notifications commands view device common
resources
trace         serials notifications view device common
app           provisioning trace commands notifications view device common resources
sim           device common
tools         serials workbook database common
bench         provisioning trace serials workbook database common
"
status=0
while read -r folder uses; do
  [ -n "$folder" ] || continue
  while IFS=: read -r file line; do
    used=$(sed -E 's|.*#include "([a-z0-9]+)/.*|\1|' <<<"$line")
    [ "$used" = "$folder" ] && continue
    [ -d "$root/$used" ] || continue  # a system or library header
    if ! grep -qw -- "$used" <<<"$uses"; then
      echo "$folder/${file#$root/$folder/} includes $used/, which $folder/ may not use" >&2
      status=1
    fi
  done < <(grep -rHoE '#include "[a-z0-9]+/[^"]*"' --include='*.cpp' --include='*.h' "$root/$folder" |
           sed -E 's/^([^:]+):/\1:/')
done <<<"$allowed"
exit $status
