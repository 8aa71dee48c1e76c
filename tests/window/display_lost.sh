#!/usr/bin/env bash
# The display goes away under the running game, in each of the ways it can:
# - the X server ends: Xlib would end the process with exit code 1, a write to
#   the dead connection with SIGPIPE, and an error the dying server answers a
#   request with would reach Xlib's handler, which ends the process too;
# - another client kills the game's connection while the server lives;
# - another client destroys the game's window: the server answers the game's
#   next request on it with an error.
# (SIGPIPE itself is sent to the running game as well: it must not end it.)
# Each time the game leaves through its normal quit: one line on stderr, the
# save file written, exit code 0.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
xpid=""
trap 'kill $pid $xpid 2>/dev/null; rm -rf "$WORK"' EXIT
pid=""
lost="quenda-vox: the connection to the display was lost; saving and quitting"
refused="quenda-vox: the display refused a request: [A-Za-z]*Bad[A-Za-z]*( \(.*\))? \(request [0-9]+\.[0-9]+\); saving and quitting"

# left_saying <pid> <what ended it> <pattern>: as quit_saving, but the game's
# one line must match the extended regular expression. A display that dies
# in the middle of presenting a frame may also make Xlib itself print lines
# of its own ("Xlib: ..."), which the game cannot hold back: those may come
# too, and nothing else.
left_saying() {
  local pid=$1 what=$2 pattern=$3 rc size own
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 "$pid"; fail "$what did not end the game"; }
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "after $what the game exited with $rc, expected 0; it said: $(cat err.txt)"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "after $what the save file size is $size, expected 96"
  own=$(grep -v '^Xlib: ' err.txt)
  [ "$(printf '%s\n' "$own" | grep -cE "^$pattern\$")" = 1 ] && [ "$(printf '%s\n' "$own" | wc -l)" = 1 ] ||
    fail "after $what it said: $(cat err.txt)"
}

# start_server: an X server of our own, so that it can be ended under the game.
start_server() {
  rm -f display.txt
  exec 3> >(cat > display.txt)
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null & xpid=$!
  exec 3>&-
  wait_for 20 test -s display.txt || { kill $xpid; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n 1 display.txt)"
}

# start_game: the game on the title, its window's id in $id.
start_game() {
  rm -f Data_b/savedata.sav
  "$exe" 2>err.txt & pid=$!
  id=$(wait_window QUENDA-VOX) || { kill $pid $xpid; fail "no window appeared"; }
  sleep 1
}

start_server
start_game
# A write to a dead connection raises SIGPIPE: the game must live through it.
kill -PIPE $pid
sleep 0.5
kill -0 $pid 2>/dev/null || fail "SIGPIPE ended the game"
kill $xpid; wait $xpid 2>/dev/null
left_saying $pid "the server's end" "$lost"

start_server
start_game
xdotool windowkill "$id"
left_saying $pid "the killed connection" "$lost"

start_game
"$wmclose" --destroy "$id"
# Which request meets the missing window first depends on the frame's timing.
left_saying $pid "the destroyed window" "$refused"
kill $xpid; wait $xpid 2>/dev/null
echo "display-lost test passed"
