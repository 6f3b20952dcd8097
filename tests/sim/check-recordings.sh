#!/usr/bin/env bash
# Records under wine (the Recording tests write rec-*.mp3 and recordings.txt: name TAB the sleep
# between the calls TAB the time measured around them, in seconds), then checks with soxi that
# each file opens as MP3 and lasts between the two, give or take one 36 ms frame and a little:
# the library keeps whole frames, and soxi estimates an MP3's length from its size, tag included.
# Usage: check-recordings.sh <wine-run.sh> <simTests.exe> <work folder>
set -euo pipefail
wine_run=$1 tests=$2 work=$3
rm -f "$work"/rec-*.mp3 "$work"/recordings.txt
(cd "$work" && "$wine_run" "$tests" --gtest_filter='Recording.LeavesSilentMp3FramesOfTheRecordedLength')
[ -s "$work/recordings.txt" ] || { echo "FAIL: no recordings listed"; exit 1; }
status=0
while IFS=$'\t' read -r name shortest longest; do
  [ -n "$name" ] || continue
  longest=${longest%$'\r'}
  type=$(soxi -t "$work/$name")
  duration=$(soxi -D "$work/$name")
  if [ "$type" = mp3 ] && awk -v d="$duration" -v s="$shortest" -v l="$longest" \
      'BEGIN { lo = s < 0.036 ? 0.036 : s; hi = l < 0.036 ? 0.036 : l;
               exit !(d >= lo - 0.036 - 0.02 && d <= hi + 0.036 + 0.02) }'; then
    echo "ok: $name lasts $duration s, recorded for $shortest to $longest s"
  else
    echo "FAIL: $name ($type) lasts $duration s, recorded for $shortest to $longest s"; status=1
  fi
done < "$work/recordings.txt"
exit $status
