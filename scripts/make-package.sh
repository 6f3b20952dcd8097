#!/usr/bin/env bash
# Makes one Windows build's release package: OUT/Brasklet-<version>-win32.zip or -win64.zip,
# one folder of that name holding Brasklet.exe and serialbook.exe (as built: stripped), the
# operator's guide 使用说明.txt, the third-party notices and SHA256SUMS. The version is the one
# the build was configured with (CMakeLists.txt's project(VERSION)); prints the package's path.
#   make-package.sh BUILD OUT [--library DLL]
# --library puts a phone library beside the programs, for a line that hands its stations the
# maker's usbdll.dll with the console. Every program and library packed is refused if it exports
# the simulated library's own functions (sim/usbdll-sim.def): the simulator must never reach a
# station under the maker's file name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?build folder}")
out=${2:?output folder}
shift 2
library=
while [ $# -gt 0 ]; do
  case $1 in
  --library) library=$(realpath "${2:?library file}"); shift 2 ;;
  *) echo "usage: $0 BUILD OUT [--library DLL]" >&2; exit 2 ;;
  esac
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "$build is no configured build (no project version in its CMakeCache.txt)" >&2; exit 1; }
exe=$build/bin/Brasklet.exe
for f in "$exe" "$build/tools/serialbook.exe"; do
  [ -f "$f" ] || { echo "$f is not built" >&2; exit 1; }
done
objdump=x86_64-w64-mingw32-objdump  # reads both architectures' files
case $("$objdump" -f "$exe") in
*pei-x86-64*) arch=win64 ;;
*pei-i386*) arch=win32 ;;
*) echo "$exe is no Windows program" >&2; exit 1 ;;
esac

name=Brasklet-$version-$arch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir "$stage"
cp "$exe" "$build/tools/serialbook.exe" "$stage/"
[ -z "$library" ] || cp "$library" "$stage/usbdll.dll"

# The simulator's own exports, undecorated, and every file packed that exports one of them.
simulator_names=$(sed -n '/^EXPORTS/,$ { /^[A-Za-z_]/ s/@.*//p }' "$root/sim/usbdll-sim.def")
for f in "$stage"/*.exe "$stage"/*.dll; do
  [ -f "$f" ] || continue
  exports=$("$objdump" -p "$f" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/ s/^\s*\[ *[0-9]*\] //p')
  found=$(grep -x -F "$simulator_names" <<<"$exports" | tr '\n' ' ' || true)
  if [ -n "$found" ]; then
    echo "Refused: $(basename "$f") is the simulated phone library (it exports ${found% }); only the maker's usbdll.dll may travel to a station." >&2
    exit 1
  fi
done

# Texts for Windows: UTF-8 with a byte-order mark (Notepad on Windows 7 needs it) and CRLF.
windows_text() {
  printf '\xef\xbb\xbf'
  cat "$@" | sed 's/$/\r/'
}
windows_text "$root/release/使用说明.txt" >"$stage/使用说明.txt"
{
  cat "$root/release/notices-preamble.txt"
  for part in "zlib:libz-mingw-w64" "MinGW-w64 runtime and winpthreads:mingw-w64-common" \
              "GCC runtime libraries:gcc-mingw-w64-base"; do
    copyright=/usr/share/doc/${part#*:}/copyright
    [ -f "$copyright" ] || { echo "No notice for ${part%%:*}: $copyright is missing (Debian package ${part#*:})" >&2; exit 1; }
    printf '\n\n%s\n%s\n\n' "${part%%:*}" "$(sed 's/./=/g' <<<"${part%%:*}")"
    cat "$copyright"
  done
} >"$work/notices"
windows_text "$work/notices" >"$stage/THIRD-PARTY-NOTICES.txt"
(cd "$stage" && sha256sum -- * >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)

# Names in UTF-8, marked so (the guide's name is Chinese); every file dated as the programs are.
mkdir -p "$out"
zip=$(realpath "$out")/$name.zip
rm -f "$zip"
/usr/bin/python3 - "$work" "$name" "$zip" <<'PY'
import os, sys, time, zipfile
work, name, target = sys.argv[1:]
stamp = time.localtime(os.path.getmtime(os.path.join(work, name, "Brasklet.exe")))[:6]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for f in sorted(os.listdir(os.path.join(work, name))):
        info = zipfile.ZipInfo(name + "/" + f, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(work, name, f), "rb") as data:
            z.writestr(info, data.read())
PY
echo "$zip"
