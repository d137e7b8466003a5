# Steps of the pinch scenario, run by window_test.sh once the window is up:
# a Ctrl-drag on the gem brings the mirrored second finger, and turning the
# mouse a quarter round about the press point while doubling its distance
# twists the gem and grows it.
ready gem_ready
# Window pixels from the top left: the press at design (313, 655).
xdotool mousemove --window "$win" 313 305
xdotool keydown ctrl
xdotool mousedown 1
sleep 0.1
# 30 down: the mouse's finger drags the gem there and the mirrored one comes down 30 above the press.
xdotool mousemove --window "$win" 313 335
sleep 0.1
# From straight down to straight right of the press point, 30 out to 60.
for step in $(seq 1 12); do
  read -r x y < <(awk -v s="$step" 'BEGIN { a = s / 12 * 1.5707963; r = 30 + 30 * s / 12; printf "%d %d\n", 313 + r * sin(a), 305 + r * cos(a) }')
  xdotool mousemove --window "$win" "$x" "$y"
  sleep 0.02
done
xdotool mousemove --window "$win" 373 305
sleep 0.1
xdotool mouseup 1
xdotool keyup ctrl
wait "$game"
game=""
# The gem, twisted and grown, covers more of the nail than before.
"$compare" --differ "$out/window/gem_twisted.png" "$out/window/gem_ready.png" 250 250 130 130
