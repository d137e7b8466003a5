# Sourced by the window tests: starts a virtual display of its own (the server
# picks a free number, so tests run side by side) and exports DISPLAY.
# Sets $xvfb to the server's process id; the caller stops it on exit.
start_xvfb() {
  local out=$1 file="$1/display"
  : > "$file"
  Xvfb -displayfd 3 -screen 0 800x1100x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  xvfb=$!
  # The number is written once the server takes connections.
  for _ in $(seq 400); do
    [ -s "$file" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start"; return 1; }
    sleep 0.025
  done
  [ -s "$file" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -n 1 "$file")"
}
