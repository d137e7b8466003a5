#!/usr/bin/env bash
# The game in a real window under Xvfb: a real click through xdotool, then the
# window's screenshot is compared with the headless run's.
set -euo pipefail
bin=$1 compare=$2 here=$3 out=$4
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out/window" "$out/headless"

"$bin" --headless --play "$here/headless.play" --out "$out/headless" >/dev/null

display=":$((100 + $$ % 400))"
Xvfb "$display" -screen 0 800x1100x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=""
trap 'kill $game $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
# Wait for the server, then for the window.
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
"$bin" --play "$here/click.play" --out "$out/window" &
game=$!
win=$(timeout 20 xdotool search --sync --name "Makeover engine demo" | head -n 1)
# The button's centre: design point (320, 240), so window pixel (320, 960 - 240).
xdotool mousemove --window "$win" 320 720 click 1
wait "$game"
game=""
"$compare" "$out/window/clicked.png" "$out/headless/clicked.png" 200 190 240 100
