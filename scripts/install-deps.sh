#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the run and the tests need.
# Safe to run again: packages already present are skipped by apt-get.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  mingw-w64 wine wine64 xvfb xauth x11-utils xdotool imagemagick fonts-arphic-uming
  python3-xlwt python3-xlrd libreoffice-calc-nogui sox libsox-fmt-mp3
  python3-openpyxl zlib1g-dev libz-mingw-w64-dev lib32z1-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
