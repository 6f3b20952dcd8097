#!/usr/bin/env bash
# Records under wine (the Recording tests write rec-*.mp3 and recordings.txt, name TAB seconds
# measured around the calls), then checks with soxi that each file opens as MP3 and lasts as
# long as recorded, within one 36 ms frame (plus the timing slack of the measurement).
# Usage: check-recordings.sh <wine-run.sh> <simTests.exe> <work folder>
set -euo pipefail
wine_run=$1 tests=$2 work=$3
rm -f "$work"/rec-*.mp3 "$work"/recordings.txt
(cd "$work" && "$wine_run" "$tests" --gtest_filter='Recording.LeavesSilentMp3FramesOfTheRecordedLength')
[ -s "$work/recordings.txt" ] || { echo "FAIL: no recordings listed"; exit 1; }
status=0
while IFS=$'\t' read -r name seconds; do
  [ -n "$name" ] || continue
  seconds=${seconds%$'\r'}
  type=$(soxi -t "$work/$name")
  duration=$(soxi -D "$work/$name")
  if [ "$type" = mp3 ] && awk -v d="$duration" -v s="$seconds" \
      'BEGIN { e = s < 0.036 ? 0.036 : s; diff = d - e; if (diff < 0) diff = -diff; exit !(diff <= 0.036 + 0.02) }'; then
    echo "ok: $name lasts $duration s, recorded $seconds s"
  else
    echo "FAIL: $name ($type) lasts $duration s, recorded $seconds s"; status=1
  fi
done < "$work/recordings.txt"
exit $status
