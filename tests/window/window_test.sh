#!/usr/bin/env bash
# The game in a real window under Xvfb: a real click through xdotool, then the
# window's screenshot is compared with the headless run's.
set -euo pipefail
bin=$1 compare=$2 here=$3 out=$4
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out/window" "$out/headless"

"$bin" --headless --play "$here/headless.play" --out "$out/headless" > "$out/headless/steps.txt"
# The play button's centre as the headless run tapped it (points of the 640x960 screen, origin lower left).
read -r px py < <(awk '/tap home_btn_play/ { getline; print $2, $3; exit }' "$out/headless/steps.txt")
[ -n "${px:-}" ] || { echo "the headless run found no play button"; exit 1; }

display=":$((100 + $$ % 400))"
Xvfb "$display" -screen 0 800x1100x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
# Wait for the server, then for the window.
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
# Four game seconds to the real second: the window, its events and its frames
# are as real as ever, the launch and the map's pan just take a quarter of the time.
"$bin" --play "$here/click.play" --pace 4 --out "$out/window" > "$out/window/steps.txt" &
game=$!
win=$(timeout 20 xdotool search --sync --name "My Game" | head -n 1)
# The play prints each step as it starts: "wait 5" means the home screen is up.
for _ in $(seq 400); do grep -q "wait 5" "$out/window/steps.txt" && break; sleep 0.05; done
# Window pixels count down from the top of the 640x960 window.
xdotool mousemove --window "$win" "$px" "$((960 - py))" click 1
wait "$game"
game=""
# The map's buildings and glows move on their own clocks; the street below them does not.
"$compare" "$out/window/clicked.png" "$out/headless/clicked.png" 0 640 640 320
