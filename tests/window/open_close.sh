#!/usr/bin/env bash
# The game opens a 1024 x 576 window titled QUENDA-VOX on the generated data,
# a second copy started meanwhile exits with -1 and says why in one line, and
# closing the window writes the 96-byte save file and ends the game with 0.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe WMCLOSE=$wmclose GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  "$EXE" & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  geometry=$(xdotool getwindowgeometry "$id" | grep Geometry | awk "{print \$2}")
  [ "$geometry" = "1024x576" ] || fail "window is $geometry, expected 1024x576"
  timeout 20 "$EXE" 2>second.err; second=$?
  [ "$second" = 255 ] || fail "second copy exited with $second, expected 255 (-1)"
  [ "$(cat second.err)" = "quenda-vox: another copy of QUENDA-VOX is already running" ] ||
    fail "second copy said: $(cat second.err)"
  kill -0 $pid || fail "the first copy died"
  "$WMCLOSE" "$id"
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "the game did not close"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "save file size is $size, expected 96"
  echo "window test passed"
'
exit $?
