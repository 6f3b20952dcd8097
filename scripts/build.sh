#!/usr/bin/env bash
# Builds the configurations of scripts/builds.sh (BRASKLET_BUILDS: which ones; default all),
# each in build/NAME. With --configure it only configures them, side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/builds.sh"
jobs=$(nproc)
configure() {
  configure_args "$1"
  if [ -f "$root/build/$1/build.ninja" ]; then
    cmake "$root/build/$1" >/dev/null  # picks up folders added since
  else
    (cd "$root" && cmake "${args[@]}" >/dev/null)
  fi
}
if [ "${1:-}" = --configure ]; then
  pids=()
  for dir in $builds; do
    configure "$dir" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  exit 0
fi
for dir in $builds; do
  configure "$dir"
  cmake --build "$root/build/$dir" -j "$jobs" --target "${targets[@]}"
done
