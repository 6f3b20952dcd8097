#!/usr/bin/env bash
# The fault campaign, longer than the test command runs it: stations writing serials from one
# database table (through a proxy that cuts connections and loses replies, the server stopped and
# started again), then from one .xls and one .xlsx, while they are killed; prints each run's
# figures and fails when a check fails (tests/faults/campaign.py says which checks).
#   scripts/fault-campaign.sh [SECONDS [KIND...]]   (default 600 s each, database xls xlsx)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
kinds=${*:-database xls xlsx}
BRASKLET_BUILDS=host "$root/scripts/build.sh" >/dev/null
status=0
for kind in $kinds; do
  /usr/bin/python3 "$root/tests/faults/campaign.py" "$kind" --seconds "$seconds" --build "$root/build/host" \
    --work "$root/build/fault-campaign-long/$kind" || status=1
done
exit $status
