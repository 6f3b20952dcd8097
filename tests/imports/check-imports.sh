#!/usr/bin/env bash
# Brasklet.exe must bind exactly the library's 21 load-time operations, by their undecorated
# names, and never OffHookCtrl or HangUpCtrl (those are looked up by name when used).
set -euo pipefail
objdump=$1 exe=$2
expected="Bell BindWindow Flash GetSerialNo Hold InitDll Mute QueryPhoneStatus SetAutoAnswer SetDialTone SetFlashTime SetOutcode SetSerialNo StartDial StartRecordFile StopRecordFile UnBindWindow ZhuanBo setLeaveRecord setLocalRecord setTalkRecord"
actual=$("$objdump" -p "$exe" | awk '
  /DLL Name:/ { inside = ($3 == "usbdll.dll"); next }
  inside && NF == 0 { inside = 0 }
  inside && $2 ~ /^[0-9]+$/ && NF >= 3 { print $3 }' | sort | tr '\n' ' ' | sed 's/ $//')
expected=$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "imports from usbdll.dll differ"
  echo "expected: $expected"
  echo "actual:   $actual"
  exit 1
fi
# Linked statically: besides the phone's library only DLLs that every Windows has (odbc32.dll,
# the driver manager, for serial lists in a database).
others=$("$objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }' | grep -v -x -E 'usbdll\.dll|kernel32\.dll|user32\.dll|gdi32\.dll|comctl32\.dll|comdlg32\.dll|ole32\.dll|msvcrt\.dll|shell32\.dll|advapi32\.dll|odbc32\.dll' || true)
if [ -n "$others" ]; then
  echo "imports DLLs that would have to travel with it: $others"
  exit 1
fi
echo "usbdll.dll imports: $(wc -w <<<"$actual") names, as expected; no other DLL to copy"
