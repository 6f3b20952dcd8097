#!/usr/bin/env bash
# Prints the undecorated export names of a .def file, one a line, in file order.
# Usage: def-names.sh <file.def> [all|bound|by-name]
#   bound: names an import library made from it binds (no PRIVATE); by-name: the PRIVATE ones.
set -euo pipefail
def=$1 which=${2:-all}
awk -v which="$which" '
  { sub(/;.*/, "") }
  /^[[:space:]]*EXPORTS[[:space:]]*$/ { inside = 1; next }
  !inside || NF == 0 { next }
  {
    name = $1; sub(/@[0-9]+$/, "", name)
    private = 0
    for (i = 2; i <= NF; i++) if ($i == "PRIVATE") private = 1
    if (which == "all" || (which == "bound" && !private) || (which == "by-name" && private)) print name
  }' "$def"
