#!/usr/bin/env bash
# A release package as a user meets it: unpacked, it holds exactly the programs, the guide, the
# notices and SHA256SUMS, which match; the programs carry the project's version; and in a wine
# prefix made for it alone, with a phone library put beside it, the console starts and reports
# the phone connected (tests/e2e/package_test.cpp).
# Usage: check-package.sh ZIP VERSION PHONE_DLL E2E_TESTS_EXE WORK OBJDUMP
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zip=$1 version=$2 phone=$3 e2e=$4 work=$5 objdump=$6
name=$(basename "$zip" .zip)
rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work"
folder=$work/$name

expected=$(printf '%s\n' Brasklet.exe SHA256SUMS THIRD-PARTY-NOTICES.txt serialbook.exe 使用说明.txt | LC_ALL=C sort)
actual=$(cd "$work" && find . -mindepth 1 | sed "s|^\./$name/||; s|^\./||" | grep -v -x "$name" | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds:"; echo "$actual"; echo "instead of:"; echo "$expected"
  exit 1
fi
(cd "$folder" && sha256sum --quiet -c SHA256SUMS)
listed=$(sed 's/^[0-9a-f]*  //' "$folder/SHA256SUMS" | LC_ALL=C sort)
[ "$listed" = "$(grep -v -x SHA256SUMS <<<"$expected")" ] || { echo "SHA256SUMS lists: $listed"; exit 1; }
grep -q "zlib" "$folder/THIRD-PARTY-NOTICES.txt" && grep -q "winpthreads" "$folder/THIRD-PARTY-NOTICES.txt" ||
  { echo "the notices lack zlib or winpthreads"; exit 1; }
/usr/bin/python3 "$root/tests/release/check_binaries.py" --objdump "$objdump" --version "$version" \
  "$folder/Brasklet.exe" "$folder/serialbook.exe"

# A prefix of its own, made as the project makes one, its wine server ended with the test.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true' EXIT
"$root/scripts/wine-prefix.sh" >"$work/prefix.log" 2>&1
printed=$(wine "$folder/serialbook.exe" --version </dev/null 2>/dev/null | tr -d '\r')
[ "$printed" = "serialbook $version" ] || { echo "serialbook --version printed: $printed"; exit 1; }
cp "$phone" "$folder/usbdll.dll"
BRASKLET_PACKAGE_DIR="Z:${folder//\//\\}" wine "$e2e" --gtest_filter='PackagedConsole.*'
echo "$name: exactly its five files, version $version, started and connected in a fresh prefix"
# The prefix (over a gigabyte) goes once the test has passed; a failed one's stays to look at.
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
