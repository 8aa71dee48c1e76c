#!/usr/bin/env bash
# The X server goes away under the running game: Xlib would end the process
# with exit code 1 and no save. The game notices the lost connection and
# leaves through its normal quit: one line on stderr, the save file written,
# exit code 0.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
# An X server of our own, so that it can be ended under the game.
exec 3> >(cat > display.txt)
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null & xpid=$!
exec 3>&-
wait_for 20 test -s display.txt || { kill $xpid; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 display.txt)"
"$exe" 2>err.txt & pid=$!
wait_window QUENDA-VOX >/dev/null || { kill $pid $xpid; fail "no window appeared"; }
sleep 1
kill $xpid; wait $xpid 2>/dev/null
quit_saving $pid "the lost display" \
  "quenda-vox: the connection to the display was lost; saving and quitting"
echo "display-lost test passed"
