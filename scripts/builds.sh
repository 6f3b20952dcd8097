# Sourced by the build and test scripts: the build configurations, each in build/NAME.
#   win64  Windows x86_64, run and tested under wine
#   win32  Windows i686, built and checked (32-bit Windows programs cannot run here)
#   host   portable code, unit tests, benchmarks
#   host32 the engine's portable tests as a static i386 program, run under qemu-i386-static
#   fuzz   the workbook fuzzer, with clang and sanitizers; a host test runs it
# BRASKLET_BUILDS names the ones to build (default: all). A new configuration is one more entry
# here: in the list and in configure_args. The list is in the order the test run wants them:
# win64 first, whose tests take longest; the fuzzer before host, whose tests run it.
builds=${BRASKLET_BUILDS:-win64 fuzz host host32 win32}

# Sets args (configure arguments), targets (what to build) and tested (whether scripts/test.sh
# runs its ctest) for one configuration.
configure_args() {
  local sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  targets=(all)
  tested=1
  case $1 in
    win64) args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake") ;;
    win32) args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake") ;;
    host) args=() ;;
    host32) args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/host-i386.cmake") ;;
    fuzz)
      # Line tables are all the debug information its reports need.
      args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
        -DBRASKLET_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers"
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers")
      targets=(fuzz_workbook fuzz_xlsx_zip fuzz_xlsx_sheet)
      tested=0 ;;
    *) echo "Unknown build configuration: $1" >&2; return 2 ;;
  esac
}
