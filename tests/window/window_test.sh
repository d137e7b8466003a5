#!/usr/bin/env bash
# The game in a real window under Xvfb: a real click through xdotool, then the
# window's screenshot is compared with the headless run's. A fifth argument
# names another scenario: its play and its steps, "<name>.play" and "<name>.sh"
# beside this script, which the latter runs once the window is up.
set -euo pipefail
bin=$1 compare=$2 here=$3 out=$4 scenario=${5:-click}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out/window" "$out/headless"

xvfb="" game="" headless=""
trap 'kill $game $headless $xvfb 2>/dev/null || true' EXIT
if [ "$scenario" = click ]; then
  # The headless run the window is compared with runs beside it; its taps tell
  # the clicks below where the buttons are.
  "$bin" --headless --play "$here/headless.play" --out "$out/headless" --storage "$out/headless/storage" \
    > "$out/headless/steps.txt" &
  headless=$!
fi
. "$here/xvfb.sh"
start_xvfb "$out"
# Four game seconds to the real second: the window, its events and its frames
# are as real as ever, the launch and the map's pan just take a quarter of the time.
"$bin" --play "$here/$scenario.play" --pace 4 --out "$out/window" --storage "$out/window/storage" > "$out/window/steps.txt" &
game=$!
# Where the headless run tapped a button (points of the 640x960 screen, origin
# lower left), once it has; it runs well ahead of the window's pace.
tapped() {
  local at
  for _ in $(seq 600); do
    at=$(awk -v step="tap $1" '$0 ~ step"$" { if (getline > 0) print $2, $3; exit }' "$out/headless/steps.txt")
    [ -n "$at" ] && { echo "$at"; return 0; }
    kill -0 "$headless" 2>/dev/null || break
    sleep 0.05
  done
  # The run may have ended between the look and the check.
  awk -v step="tap $1" '$0 ~ step"$" { if (getline > 0) print $2, $3; exit }' "$out/headless/steps.txt"
}
win=$(timeout 20 xdotool search --sync --name "My Game" | head -n 1)
# The play prints each step as it starts; a "shot" means its screen is up.
ready() {
  for _ in $(seq 600); do grep -q "wrote .*/$1.png" "$out/window/steps.txt" && return 0; kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
  echo "the window never showed $1"; exit 1
}
# Window pixels count down from the top of the 640x960 window.
click() { xdotool mousemove --window "$win" "$1" "$((960 - $2))" click 1; }
if [ "$scenario" != click ]; then
  . "$here/$scenario.sh"
  exit 0
fi
read -r px py < <(tapped home_btn_play)
[ -n "${px:-}" ] || { echo "the headless run did not find the play button"; exit 1; }
ready home_ready
click "$px" "$py"
ready makeup_ready
# Hold the brush past the hold time, then drag it over both eyes.
xdotool mousemove --window "$win" 192 $((960 - 175)) mousedown 1
sleep 0.3
for i in $(seq 1 6); do xdotool mousemove --window "$win" $((192 + 8 * i)) $((960 - 175 - 377 * i / 6)); sleep 0.01; done
for x in $(seq 240 8 400); do xdotool mousemove --window "$win" "$x" $((960 - 552)); sleep 0.02; done
xdotool mouseup 1
read -r cx cy < <(tapped btn_canmera)
read -r dx dy < <(tapped btn_downlod)
[ -n "${cx:-}" ] && [ -n "${dx:-}" ] || { echo "the headless run did not find the camera and download buttons"; exit 1; }
ready photo_ready
click "$cx" "$cy"
sleep 0.6
click "$dx" "$dy"
wait "$game"
game=""
wait "$headless" || { echo "the headless run failed"; exit 1; }
headless=""
# The map's buildings and glows move on their own clocks; the street below them does not.
"$compare" "$out/window/clicked.png" "$out/headless/clicked.png" 0 640 640 320
# The studio's face before the stroke, and the booth before the photo.
"$compare" "$out/window/makeup_ready.png" "$out/headless/makeup_ready.png" 180 150 280 420
"$compare" "$out/window/photo_ready.png" "$out/headless/photo_ready.png" 100 200 440 500
# The mouse's stroke painted over the eyes.
"$compare" --differ "$out/window/makeup_painted.png" "$out/window/makeup_ready.png" 220 310 200 50
ls "$out/window/storage/Quillaby 2/"*.jpg
