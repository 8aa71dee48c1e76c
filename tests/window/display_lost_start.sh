#!/usr/bin/env bash
# The display goes away while the game is still starting: while SDL connects
# to it, while the window is made, while its renderer is made (SDL makes the
# window again for OpenGL, and the GL driver talks to the display), and once
# the title is up. Xlib would end the process with exit code 1, and requests
# made on the dead connection would crash it. Each time the game ends with
# exit code 0 and one line of its own: once its window stands, through its
# normal quit, saving ("saving and quitting"); before, with the save file as
# it was, since nothing has been written yet ("quitting").
#
# The moments are points of the game's own conversation with the display, not
# times: a gate in front of the X server (display_gate.py) cuts every
# connection once the game has sent so many bytes, as if the server had gone
# away at that request. (scripts/display-loss-soak.sh ends a real X server at
# random moments, many times over, under load.)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
own_x_server
lost="quenda-vox: the connection to the display was lost"
started=0 starting=0
# The first run, cut once the title is up, leaves the save the others start
# from.
for bytes in 30000 1000 4000 8000 11000; do
  coproc GATE { exec python3 "$here/display_gate.py" --cut-after $bytes "$(head -n 1 display.txt)"; }
  read -r -t 20 gate <&"${GATE[0]}" || fail "the display gate did not start"
  [ -e before.sav ] && cp before.sav Data_b/savedata.sav
  DISPLAY=":$gate" "$exe" 2>err.txt & pid=$!
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" ||
    { kill -9 $pid; fail "cut after $bytes bytes: the game did not end"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "cut after $bytes bytes: the game exited with $rc; it said: $(cat err.txt)"
  own=$(grep -v '^Xlib: ' err.txt)
  case $own in
    "$lost; saving and quitting")
      [ "$(stat -c %s Data_b/savedata.sav 2>/dev/null)" = 96 ] ||
        fail "cut after $bytes bytes: no whole save file written"
      started=$((started + 1)) ;;
    "$lost; quitting")
      cmp -s before.sav Data_b/savedata.sav || fail "cut after $bytes bytes: the save file changed"
      starting=$((starting + 1)) ;;
    *) fail "cut after $bytes bytes: it said: $(cat err.txt)" ;;
  esac
  [ -e before.sav ] || cp Data_b/savedata.sav before.sav
  exec {GATE[1]}>&-
  wait $GATE_PID 2>/dev/null
done
# The cuts must fall on both sides of the window's making, or the test no
# longer tries the start-up.
[ "$started" -ge 1 ] && [ "$starting" -ge 3 ] ||
  fail "$starting cuts fell in the start-up and $started after it: the byte counts no longer match the game's start-up"
echo "display-lost-at-start test passed"
