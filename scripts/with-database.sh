#!/usr/bin/env bash
# Runs a command with a PostgreSQL server to test against: the one the test command started
# (BRASKLET_PG_* exported), or else a throwaway cluster of its own, stopped at the end.
#   with-database.sh FOLDER COMMAND...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
shift
if [ -z "${BRASKLET_PG_PORT:-}" ]; then
  "$root/scripts/pg-cluster.sh" start "$folder" >/dev/null
  trap '"$root/scripts/pg-cluster.sh" remove "$folder"' EXIT
  . "$folder/env"
fi
"$@"
