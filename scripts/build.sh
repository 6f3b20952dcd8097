#!/usr/bin/env bash
# Builds the configurations of scripts/builds.sh (BRASKLET_BUILDS: which ones; default all),
# each in build/NAME.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/builds.sh"
jobs=$(nproc)
for dir in $builds; do
  configure_args "$dir"
  if [ -f "$root/build/$dir/build.ninja" ]; then
    cmake "$root/build/$dir" >/dev/null  # picks up folders added since
  else
    cmake -S "$root" -B "$root/build/$dir" -G Ninja "${args[@]}" >/dev/null
  fi
  cmake --build "$root/build/$dir" -j "$jobs" --target "${targets[@]}"
done
