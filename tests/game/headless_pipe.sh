#!/bin/sh
# Plays a whole game with the answer piped in and checks what it printed and saved.
set -eu
dorvalo="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '2\n' | "$dorvalo" --headless --screenshot "$dir/out.png" >"$dir/out.txt"
cat "$dir/out.txt"
grep -q '^Dorvalo Random Door Prize:$' "$dir/out.txt"
grep -q '^Enter Door Choice 1-red 2-blue 3-black: $' "$dir/out.txt"
grep -q '^2$' "$dir/out.txt"
grep -Eq '^(A Brand New Car|A trip to Hawaii|A Zonk: Nacho Cheese Hot Tub)$' "$dir/out.txt"
# A PNG signature at the start of the screenshot.
[ "$(head -c 8 "$dir/out.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]
echo "headless game: ok"
