#!/usr/bin/env bash
# Round trips: a play of N trips home -> map -> each activity -> back home (the
# road play's walk, repeated), run
# headless; prints the peak memory of the run and, under the sanitizer build,
# whatever LeakSanitizer finds at the end (the exit code turns non-zero then).
#
#   tools/roundtrip/roundtrips.sh [TRIPS] [GAME]      (defaults: 200, build/asan/app/makeover)
#
# Compare the peak of 1 trip with the peak of 200: a steady game keeps them
# within a few per cent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
trips=${1:-200}
game=${2:-$root/build/asan/app/makeover}
work=$(mktemp -d "${TMPDIR:-/tmp}/makeover-trips-XXXXXX")
play=$work/trips.play

{
  echo "# $trips trips home -> map -> each activity -> home."
  echo "wait 9"
  echo "expect scene HomeScene"
  for ((t = 1; t <= trips; ++t)); do
    echo "# trip $t"
    # The road play's walk from the home screen on, without its screenshots.
    # The map keeps the place of the last building entered (the dress-up
    # building, one drag along): later trips first walk back to the start.
    awk -v later=$((t > 1)) '
      /^tap home_btn_play/ { on = 1 }
      !on || /^shot / { next }
      later && !back && /^tap 169 480/ { print "drag 100 300 500 300 0.5"; print "wait 2"; back = 1 }
      { print }' "$root/app/plays/road.play"
  done
} > "$play"

# Mesa keeps driver state for the life of the process; that is not ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
start=$(date +%s)
status=0
/usr/bin/time -f "peak %M KiB" -o "$work/time.txt" \
  "$game" --headless --play "$play" --out "$work/out" --storage "$work/out/storage" --log warn \
  > "$work/steps.txt" 2> "$work/log.txt" || status=$?
end=$(date +%s)
echo "trips: $trips, exit $status, $((end - start)) s, $(cat "$work/time.txt" | tail -n 1)"
grep -E "LeakSanitizer|SUMMARY" "$work/log.txt" || echo "no leak report"
# A clean run leaves nothing behind; a failed one keeps its logs.
if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "logs: $work"; fi
exit "$status"
