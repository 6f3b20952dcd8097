#!/usr/bin/env bash
# The window's database tests under wine. They ask for the server to be stopped and started
# again by leaving a file in the results folder; this script does it on the host.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$1 tests_exe=$2 results=$3 filter=$4
rm -rf "$results"
mkdir -p "$results"
serve_requests() {
  while :; do
    if [ -e "$results/stop-server" ]; then
      rm -f "$results/stop-server"
      "$root/scripts/pg-cluster.sh" stop "$BRASKLET_PG_DIR"
      touch "$results/server-stopped"
    fi
    if [ -e "$results/resume-server" ]; then
      rm -f "$results/resume-server"
      "$root/scripts/pg-cluster.sh" resume "$BRASKLET_PG_DIR"
      touch "$results/server-resumed"
    fi
    sleep 0.1
  done
}
serve_requests &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
"$wine_run" "$tests_exe" --gtest_filter="$filter"
