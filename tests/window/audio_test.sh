#!/usr/bin/env bash
# The game in a real window under Xvfb, its sound played by SDL's disk audio
# driver into a file: the file must hold the home screen's music and its logo
# jingle (an effect), each told by a tone only it has.
set -euo pipefail
bin=$1 check=$2 here=$3 out=$4
command -v Xvfb >/dev/null || { echo "Xvfb missing"; exit 77; }
rm -rf "$out" && mkdir -p "$out"

xvfb=""
trap 'kill $xvfb 2>/dev/null || true' EXIT
. "$here/xvfb.sh"
start_xvfb "$out"

# Four game seconds to the real second, and the disk driver writes its
# 1024-sample buffers (23 ms of sound) every 5 ms: the sound keeps up with the
# game, a little ahead, so the recording holds all the game played.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/played.raw" SDL_DISKAUDIODELAY=5 \
  "$bin" --play "$here/listen.play" --pace 4 --out "$out" > "$out/steps.txt" 2>&1 || { cat "$out/steps.txt"; exit 1; }
if grep -E "does not (load|play)|sound stays silent" "$out/steps.txt"; then exit 1; fi
# 261.63 Hz: the music's low C; 1046.5 Hz: the jingle's last note.
"$check" "$out/played.raw" 44100 0.05 261.63 1046.5
