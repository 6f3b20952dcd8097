# Sourced by the build and test scripts: the build configurations, each in build/NAME, whose
# settings are CMakePresets.json's presets of the same names:
#   win64  Windows x86_64, run and tested under wine
#   win32  Windows i686, run and tested under 32-bit wine where the machine runs 32-bit programs
#          (elsewhere its tests that run programs are reported as not run)
#   host   portable code, unit tests, benchmarks
#   host32 the engine's portable tests as a static i386 program, run natively or, where the
#          kernel runs no 32-bit programs, under qemu-i386-static
#   fuzz   the workbook fuzzer, with clang and sanitizers; a host test runs it
# BRASKLET_BUILDS names the ones to build (default: all). A new configuration is a preset and an
# entry here. The list is in the order the test run wants them: win64 first, whose tests take
# longest; the fuzzer before host, whose tests run it.
builds=${BRASKLET_BUILDS:-win64 fuzz host host32 win32}

# Sets args (configure arguments), targets (what to build) and tested (whether scripts/test.sh
# runs its ctest) for one configuration.
configure_args() {
  args=(--preset "$1")
  targets=(all)
  tested=1
  case $1 in
    win64 | win32 | host | host32) ;;
    fuzz) targets=(fuzz_workbook fuzz_xlsx_zip fuzz_xlsx_sheet) tested=0 ;;
    *) echo "Unknown build configuration: $1" >&2; return 2 ;;
  esac
}
