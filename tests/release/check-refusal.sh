#!/usr/bin/env bash
# The packaging handed the simulated library as the phone's library: refused with a message that
# says so, and no package made.
# Usage: check-refusal.sh make-package.sh BUILD OUT SIMULATED_DLL
set -uo pipefail
make_package=$1 build=$2 out=$3 simulated=$4
rm -rf "$out"
if message=$("$make_package" "$build" "$out" --library "$simulated" 2>&1); then
  echo "the simulated library was packed: $message"
  exit 1
fi
grep -q "is the simulated phone library" <<<"$message" || { echo "refused, but not for the simulator: $message"; exit 1; }
if [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  echo "a refused package left files: $(ls -A "$out")"
  exit 1
fi
echo "refused: $message"
