#!/usr/bin/env bash
# Builds the four configurations: Windows x86_64 (run and tested under wine), Windows i686
# (built and checked; 32-bit programs cannot run here), the host (portable code, unit tests,
# fuzzing, benchmarks) and host32 (the engine's portable tests as a static i386 program, run
# under qemu-i386-static with a 4-byte size_t).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
configure() {  # dir, extra args
  local dir=$1; shift
  if [ -f "$root/build/$dir/build.ninja" ]; then
    cmake "$root/build/$dir" >/dev/null  # picks up folders added since
  else
    cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" >/dev/null
  fi
}
configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
configure host
configure host32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/host-i386.cmake"
for dir in ${BRASKLET_BUILDS:-win64 win32 host host32}; do
  cmake --build "$root/build/$dir" -j "$jobs"
done
