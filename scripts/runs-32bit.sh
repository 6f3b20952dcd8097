#!/usr/bin/env bash
# Whether this machine runs the i686 console: the condition for running its tests.
#   runs-32bit.sh kernel  the kernel runs a static 32-bit x86 program (g++-multilib links it)
#   runs-32bit.sh wine    that, and 32-bit wine is installed
# Exit status 0 yes; 1 no, with the reason in one line on standard output.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kernel() {
  echo 'int main() { return 0; }' | gcc -m32 -static -x c - -o "$work/probe" >/dev/null 2>&1 ||
    { echo "no static 32-bit program could be linked (g++-multilib)"; return 1; }
  "$work/probe" >/dev/null 2>&1 || { echo "this kernel runs no 32-bit programs"; return 1; }
}
case ${1:?kernel or wine} in
kernel) kernel ;;
wine)
  kernel || exit 1
  [ -x /usr/lib/wine/wine ] || { echo "32-bit wine (wine32:i386) is not installed"; exit 1; }
  ;;
*) echo "usage: $0 kernel|wine" >&2; exit 2 ;;
esac
