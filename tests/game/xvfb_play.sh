#!/bin/sh
# Plays Dorvalo in a real window: types a door and Return, presses a key, and checks the
# window's title and that the program ended.
set -eu
dorvalo="$1"
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
VEXLOR_VIDEO=sdl "$dorvalo" --screenshot "$dir/out.png" >"$dir/out.txt" 2>&1 &
pid=$!
window=""
for i in $(seq 1 100); do
  window=$(xdotool search --name '^Dorvalo$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled Dorvalo"; cat "$dir/out.txt"; exit 1; }
echo "window $window: $(xdotool getwindowname "$window")"
xdotool getwindowgeometry "$window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.3
xdotool type --delay 50 2
xdotool key Return
# The game reads one character per frame and then waits for a fresh key: keep pressing
# one until it ends, however busy the machine is.
for i in $(seq 1 60); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
  xdotool key space 2>/dev/null || true
done
if kill -0 "$pid" 2>/dev/null; then echo "the game did not end"; exit 1; fi
wait "$pid"
[ -s "$dir/out.png" ] || { echo "no screenshot"; exit 1; }
echo "windowed game: ok"
