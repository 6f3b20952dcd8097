#!/usr/bin/env bash
# Builds the configurations named in BRASKLET_BUILDS (default: all of them):
#   win64  Windows x86_64, run and tested under wine
#   win32  Windows i686, built and checked (32-bit Windows programs cannot run here)
#   host   portable code, unit tests, benchmarks
#   fuzz   the workbook fuzzer, with clang and sanitizers; the host tests run it
# Each lands in build/NAME. A new configuration is one more entry in configure_args.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# Sets args (configure arguments) and targets (what to build) for one configuration.
configure_args() {
  targets=(all)
  case $1 in
    win64) args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake") ;;
    win32) args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake") ;;
    host) args=() ;;
    fuzz)
      args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DBRASKLET_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers"
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers")
      targets=(fuzz_workbook) ;;
    *) echo "Unknown build configuration: $1" >&2; exit 2 ;;
  esac
}

for dir in ${BRASKLET_BUILDS:-win64 win32 host fuzz}; do
  configure_args "$dir"
  if [ -f "$root/build/$dir/build.ninja" ]; then
    cmake "$root/build/$dir" >/dev/null  # picks up folders added since
  else
    cmake -S "$root" -B "$root/build/$dir" -G Ninja "${args[@]}" >/dev/null
  fi
  cmake --build "$root/build/$dir" -j "$jobs" --target "${targets[@]}"
done
