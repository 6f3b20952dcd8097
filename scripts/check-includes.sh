#!/usr/bin/env bash
# Fails when a folder includes a folder it may not use: the README's "who may use whom", kept
# true. Each line: a folder, then what it may include besides itself: folders, or single headers
# of a folder (the vocabulary a folder's parts share). A file belongs to the deepest folder
# listed that holds it; a folder's subfolders are its own only where they are not listed. Tests
# may use all.
#   scripts/check-includes.sh [ROOT]   (ROOT: another tree to check, as the test of this script does)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
vocabulary="workbook/workbookTexts.h workbook/cellValue.h workbook/cellFlag.h workbook/flagMarkPlan.h workbook/listCursor.h"
allowed="
common
serials
workbook       workbook/xls workbook/xlsx workbook/file serials common
workbook/xls   workbook/file $vocabulary serials common
workbook/xlsx  workbook/file $vocabulary serials common
workbook/file  workbook/workbookTexts.h serials common
database       serials common
provisioning   trace serials workbook database view device common
device         common
view           device common
commands       view device common
notifications  commands view device common
resources
trace          serials notifications view device common
app            provisioning trace commands notifications view device common resources
sim            device common
tools          serials workbook database common
bench          provisioning trace serials workbook database common
"
folders=$(awk 'NF { print $1 }' <<<"$allowed")
# The deepest listed folder holding the path (a file or a header's include path); empty if none.
folderOf() {
  local path=$1 best="" folder
  for folder in $folders; do
    case "$path" in "$folder"/*) [ ${#folder} -gt ${#best} ] && best=$folder ;; esac
  done
  echo "$best"
}
status=0
while read -r folder uses; do
  [ -n "$folder" ] || continue
  while IFS=: read -r file included; do
    file=${file#$root/}
    [ "$(folderOf "$file")" = "$folder" ] || continue  # a listed subfolder's, checked under its own line
    used=$(folderOf "$included")
    [ -n "$used" ] || continue  # a system or library header
    [ "$used" = "$folder" ] && continue
    case " $(echo $uses) " in *" $used "* | *" $included "*) continue ;; esac
    echo "$file includes $included, which $folder/ may not use" >&2
    status=1
  done < <(grep -rHoE '#include "[a-z0-9]+/[^"]*"' --include='*.cpp' --include='*.h' "$root/$folder" 2>/dev/null |
           sed -E 's/^([^:]+):#include "([^"]*)"/\1:\2/')
done <<<"$allowed"
exit $status
