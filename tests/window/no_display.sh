#!/usr/bin/env bash
# Without a display the game does not run unseen on one of SDL's invisible
# video drivers: it exits with -1 and one line that says why. A user who asks
# for such a driver through SDL_VIDEODRIVER gets it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
timeout 20 "$exe" 2>err.txt; rc=$?
[ "$rc" = 255 ] || fail "without a display the game exited with $rc, expected 255 (-1)"
grep -q '^quenda-vox: no display to open a window on' err.txt || fail "it said: $(cat err.txt)"
[ "$(grep -c '^quenda-vox:' err.txt)" = 1 ] || fail "more than one line: $(cat err.txt)"
SDL_VIDEODRIVER=offscreen timeout 3 "$exe" 2>/dev/null; rc=$?
[ "$rc" = 124 ] || fail "with SDL_VIDEODRIVER=offscreen the game exited with $rc instead of running"
echo "no-display test passed"
