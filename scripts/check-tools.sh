#!/usr/bin/env bash
# Checks, before anything is built, that each tool the test command (check-tools.sh test) or the
# run command (check-tools.sh run) relies on is there and works. The first one missing stops it
# with one line naming the Debian package that brings it, and exit status 1: a missing tool
# found half-way through a build shows as a CMake trace or a failed test instead.
set -uo pipefail

# Which commands need it | the Debian package | the check and its arguments (functions below).
table='
run test | cmake                  | have cmake
run test | ninja-build            | have ninja
run test | mingw-w64              | have x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix x86_64-w64-mingw32-windres i686-w64-mingw32-dlltool
run test | libgtest-dev           | exists /usr/src/googletest/CMakeLists.txt
run test | wine                   | have wine wineserver wineboot
run test | wine64                 | exists /usr/lib/wine/wine64
run test | xvfb                   | have Xvfb xvfb-run
run test | xauth                  | have xauth
run test | x11-utils              | have xdpyinfo
run test | imagemagick            | have import
run test | librsvg2-bin           | have rsvg-convert
run test | icoutils               | have icotool wrestool
run test | fonts-arphic-uming     | exists /usr/share/fonts/truetype/arphic/uming.ttc
    test | g++                    | have g++
    test | libgtest-dev           | exists /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake
    test | libgmock-dev           | exists /usr/include/gmock/gmock.h
    test | unixodbc-dev           | exists /usr/include/sql.h
    test | g++-multilib           | links_m32
    test | qemu-user-static       | have qemu-i386-static
    test | clang                  | have clang clang++
    test | libclang-rt-14-dev     | links_fuzzer
    test | unixodbc               | have odbcinst
    test | odbc-postgresql        | odbc_driver PostgreSQL Unicode
    test | postgresql             | pg_server
    test | python3                | exists /usr/bin/python3
    test | python3-xlwt           | python_module xlwt
    test | python3-xlrd           | python_module xlrd
    test | python3-openpyxl       | python_module openpyxl
    test | libreoffice-calc-nogui | have soffice
    test | fonts-dejavu-core      | exists /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    test | sox                    | have soxi
    test | libsox-fmt-mp3         | sox_reads_mp3
    test | unzip                  | have unzip
'

# Each check prints what is missing and fails, or prints nothing.
have() {
  local c
  for c in "$@"; do command -v "$c" >/dev/null || { echo "the command $c"; return 1; }; done
}
exists() {
  local f
  for f in "$@"; do [ -e "$f" ] || { echo "$f"; return 1; }; done
}
# Linking, not just the compiler's presence: without the 32-bit libraries -m32 compiles and
# then fails at the link (cannot find -lgcc_eh, -lc).
links_m32() {
  echo '#include <string>
int main(int argc, char**) { return std::string(argc, 0).size() == 1 ? 0 : 1; }' |
    g++ -m32 -static -x c++ - -o "$work/m32" >/dev/null 2>&1 || { echo "a static 32-bit link (g++ -m32 -static)"; return 1; }
}
links_fuzzer() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o "$work/fuzz" >/dev/null 2>&1 ||
    { echo "clang's fuzzer and sanitizer runtimes (clang++ -fsanitize=fuzzer,address,undefined)"; return 1; }
}
odbc_driver() {
  odbcinst -q -d -n "$*" >/dev/null 2>&1 || { echo "the ODBC driver \"$*\" (odbcinst -q -d)"; return 1; }
}
# scripts/pg-cluster.sh's server programs, from the same place it takes them.
pg_server() {
  local bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
  local p
  for p in initdb pg_ctl createdb; do
    [ -x "$bin/$p" ] || { echo "PostgreSQL's $p (in ${bin:-/usr/lib/postgresql/VERSION/bin})"; return 1; }
  done
}
# Debian's Python modules belong to /usr/bin/python3, not to whichever python3 is first on PATH.
python_module() {
  /usr/bin/python3 -c "import $1" >/dev/null 2>&1 || { echo "the Python module $1 (for /usr/bin/python3)"; return 1; }
}
sox_reads_mp3() {
  sox -h 2>/dev/null | grep -q '^AUDIO FILE FORMATS:.* mp3 ' || { echo "MP3 support in sox"; return 1; }
}

command=${1:?usage: check-tools.sh run|test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while IFS='|' read -r needed package check; do
  [ -n "${check// }" ] || continue
  [[ " $needed " == *" $command "* ]] || continue
  package=${package// }
  read -r -a words <<<"$check"
  if ! missing=$("${words[@]}"); then
    echo "Missing $missing: install the Debian package $package (scripts/install-deps.sh installs them all)." >&2
    exit 1
  fi
done <<<"$table"
# The i686 console runs where the machine runs 32-bit programs, and its database list then needs
# the i386 driver manager and driver; elsewhere its tests are reported as not run, which is said
# here, once, rather than failing.
[ "$command" = test ] || exit 0
if ! why=$("$(dirname "$0")/runs-32bit.sh" wine); then
  echo "The i686 build's tests that run its programs will be reported as not run: $why." >&2
  exit 0
fi
for needs in "libodbc2:i386 /usr/lib/i386-linux-gnu/libodbc.so.2" \
             "odbc-postgresql:i386 /usr/lib/i386-linux-gnu/odbc/psqlodbcw.so"; do
  read -r package file <<<"$needs"
  if [ ! -e "$file" ]; then
    echo "Missing $file: install the Debian package $package (scripts/install-deps.sh installs them all)." >&2
    exit 1
  fi
done
