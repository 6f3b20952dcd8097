#!/usr/bin/env bash
# Installs, from Debian 12's packages, everything the build, the run and the tests need: the one
# list, on a plain Debian as on a machine that already has some of them. Safe to run again:
# packages already present are skipped. scripts/check-tools.sh then checks that each tool works.
set -euo pipefail

packages=(
  # Builds: the host and its fuzzer, the static i386 build (-m32), the two Windows builds.
  cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev libgtest-dev libgmock-dev mingw-w64
  zlib1g-dev lib32z1-dev libz-mingw-w64-dev
  # The Windows programs' resources (the icon, drawn as SVG, rendered and joined into an .ico)
  # and the release packages' test.
  librsvg2-bin icoutils unzip
  # The database list: ODBC for the host build, the driver and a server for the tests.
  unixodbc unixodbc-dev odbc-postgresql postgresql
  # Running: wine on a virtual display, screenshots, the window's Song face.
  wine wine64 xvfb xauth x11-utils xdotool imagemagick fonts-arphic-uming
  # Tests: the 32-bit engine under qemu; the workbook writers and readers, and the Latin face
  # LibreOffice's workbooks name (the CJK one is the window's); the recordings' reader.
  qemu-user-static python3-xlwt python3-xlrd python3-openpyxl libreoffice-calc-nogui
  fonts-dejavu-core sox libsox-fmt-mp3
  # The fault campaign finds the processes it kills with pgrep.
  procps
  # The benchmarks (bench/): libfreexl, a peer reader of .xls lists; pgbench comes with postgresql.
  libfreexl-dev
)

# Where the kernel runs 32-bit programs (probed once the packages above are in: a static -m32
# program), the i686 console is run and tested too: 32-bit wine, and for its database list the
# i386 driver manager and PostgreSQL driver, which 32-bit wine's odbc32 loads.
packages32=(wine32:i386 libodbc2:i386 odbc-postgresql:i386)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# Another apt run (a second checkout's test run) may hold the lock: wait for it.
apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"; }
install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install "${packages[@]}"
if "$(dirname "$0")/runs-32bit.sh" kernel; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  install "${packages32[@]}"
fi
