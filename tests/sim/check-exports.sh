#!/usr/bin/env bash
# The simulated usbdll.dll exports exactly the maker's operations (device/usbdll.def, those the
# console looks up by name included) and the simulator's own Sim* controls (sim/usbdll-sim.def),
# undecorated; the variant without OffHookCtrl lacks just that one.
# Usage: check-exports.sh <objdump> <usbdll.dll> <nohook/usbdll.dll> <device .def> <simulator .def>
set -euo pipefail
objdump=$1 full=$2 nohook=$3 maker_def=$4 sim_def=$5
names=$(dirname "$0")/../imports/def-names.sh

mapfile -t library < <("$names" "$maker_def")
mapfile -t simulator < <("$names" "$sim_def")

exports() {  # the names in the export name table, sorted
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort
}
sorted() { printf '%s\n' "$@" | sort; }

status=0
check() {  # label, dll, expected names...
  local label=$1 dll=$2; shift 2
  if ! diff <(sorted "$@") <(exports "$dll") >/tmp/check-exports.$$ 2>&1; then
    echo "FAIL: $label exports differ (< expected, > found):"; cat /tmp/check-exports.$$; status=1
  else
    echo "ok: $label exports ${#@} names"
  fi
  rm -f /tmp/check-exports.$$
}
check "usbdll.dll" "$full" "${library[@]}" "${simulator[@]}"
without=()
for name in "${library[@]}"; do [ "$name" = OffHookCtrl ] || without+=("$name"); done
check "nohook/usbdll.dll" "$nohook" "${without[@]}" "${simulator[@]}"
exit $status
