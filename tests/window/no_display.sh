#!/usr/bin/env bash
# Without a display the game does not run unseen on one of SDL's invisible
# video drivers: it exits with -1 and says why in one line, the only line on
# stderr, whatever the runtime folder is (libwayland would print a line of its
# own when SDL tried a Wayland connection without one). A user who asks for
# such a driver through SDL_VIDEODRIVER gets it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SDL_VIDEODRIVER
runtime=$XDG_RUNTIME_DIR
for case in "unset" "relative run" "the test's $runtime"; do
  case $case in
    unset) unset XDG_RUNTIME_DIR ;;
    relative*) export XDG_RUNTIME_DIR=run ;;
    *) export XDG_RUNTIME_DIR=$runtime ;;
  esac
  timeout 20 "$exe" 2>err.txt; rc=$?
  [ "$rc" = 255 ] ||
    fail "without a display (XDG_RUNTIME_DIR $case) the game exited with $rc, expected 255 (-1)"
  [ "$(wc -l <err.txt)" = 1 ] && grep -q '^quenda-vox: no display to open a window on' err.txt ||
    fail "without a display (XDG_RUNTIME_DIR $case) it said: $(cat err.txt)"
done
SDL_VIDEODRIVER=offscreen timeout 3 "$exe" 2>/dev/null; rc=$?
[ "$rc" = 124 ] || fail "with SDL_VIDEODRIVER=offscreen the game exited with $rc instead of running"
echo "no-display test passed"
