#!/usr/bin/env bash
# Brasklet.exe must bind exactly the library's load-time operations (device/usbdll.def without
# PRIVATE), by their undecorated names, and none of those it looks up by name when used (PRIVATE
# there: OffHookCtrl, HangUpCtrl), whose names it carries as texts instead.
# Usage: check-imports.sh <objdump> <Brasklet.exe> <device/usbdll.def>
set -euo pipefail
objdump=$1 exe=$2 def=$3
names=$(dirname "$0")/def-names.sh
words() { sort | tr '\n' ' ' | sed 's/ $//'; }
expected=$("$names" "$def" bound | words)
actual=$("$objdump" -p "$exe" | awk '
  /DLL Name:/ { inside = ($3 == "usbdll.dll"); next }
  inside && NF == 0 { inside = 0 }
  inside && $2 ~ /^[0-9]+$/ && NF >= 3 { print $3 }' | words)
if [ "$actual" != "$expected" ]; then
  echo "imports from usbdll.dll differ"
  echo "expected: $expected"
  echo "actual:   $actual"
  exit 1
fi
texts=$(strings -a "$exe")
for name in $("$names" "$def" by-name); do
  if ! grep -q -x "$name" <<<"$texts"; then
    echo "$name is listed as looked up by name, but the program does not carry its name"
    exit 1
  fi
done
# Linked statically: besides the phone's library only DLLs that every Windows has (odbc32.dll,
# the driver manager, for serial lists in a database).
others=$("$objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }' | grep -v -x -E 'usbdll\.dll|kernel32\.dll|user32\.dll|gdi32\.dll|comctl32\.dll|comdlg32\.dll|ole32\.dll|msvcrt\.dll|shell32\.dll|advapi32\.dll|odbc32\.dll' || true)
if [ -n "$others" ]; then
  echo "imports DLLs that would have to travel with it: $others"
  exit 1
fi
echo "usbdll.dll imports: $(wc -w <<<"$actual") names, as expected, none of: $("$names" "$def" by-name | words); no other DLL to copy"
