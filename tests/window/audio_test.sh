#!/usr/bin/env bash
# The game in a real window under Xvfb, its sound played by SDL's disk audio
# driver into a file: the file must hold the home screen's music and its logo
# jingle (an effect), each told by a tone only it has.
set -euo pipefail
bin=$1 check=$2 here=$3 out=$4
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out"

display=":$((100 + ($$ + 200) % 400))"
Xvfb "$display" -screen 0 800x1100x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/played.raw" \
  "$bin" --play "$here/listen.play" --out "$out" > "$out/steps.txt" 2>&1 || { cat "$out/steps.txt"; exit 1; }
if grep -E "does not (load|play)|sound stays silent" "$out/steps.txt"; then exit 1; fi
# 261.63 Hz: the music's low C; 1046.5 Hz: the jingle's last note.
"$check" "$out/played.raw" 44100 0.05 261.63 1046.5
