#!/usr/bin/env bash
# The release: builds both Windows consoles and makes their packages,
# build/release/Brasklet-<version>-win32.zip and -win64.zip (scripts/make-package.sh: what they
# hold). Any arguments go to make-package.sh (--library DLL).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-tools.sh" run
. "$root/scripts/builds.sh"
for dir in win32 win64; do
  configure_args "$dir"
  if [ -f "$root/build/$dir/build.ninja" ]; then
    cmake "$root/build/$dir" >/dev/null
  else
    (cd "$root" && cmake "${args[@]}" >/dev/null)
  fi
  cmake --build "$root/build/$dir" -j "$(nproc)" --target Brasklet serialbook
  "$root/scripts/make-package.sh" "$root/build/$dir" "$root/build/release" "$@"
done
