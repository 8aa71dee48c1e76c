#!/usr/bin/env bash
# A terminal that goes away sends the game SIGHUP: the game leaves through its
# normal quit, as if its window had been closed, in the middle of a stage:
# one line on stderr, the save file written, exit code 0. (The game starts with
# the hang-up's default handling, as from a terminal, even when the tests run
# under nohup, which the game would honour.)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  env --default-signal=HUP "$EXE" 2>err.txt & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  wait_for 30 title_shown || fail "no title"
  sleep 1                       # the menu takes input once it has faded in
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  # START GAME; the scene change into the stage writes the save. A slow
  # machine (the sanitizer build) may miss a press while the menu fades in.
  for _ in 1 2 3; do
    press z
    wait_for 10 test -e Data_b/savedata.sav && break
  done
  [ -e Data_b/savedata.sav ] || fail "no save file after the scene change"
  rm Data_b/savedata.sav        # the one the hang-up writes is looked for
  kill -HUP $pid
  quit_saving $pid SIGHUP "quenda-vox: the terminal hung up (SIGHUP); saving and quitting"
  echo "hang-up test passed"
'
exit $?
