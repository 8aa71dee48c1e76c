#!/usr/bin/env bash
# A terminal that goes away sends the game SIGHUP: the game leaves through its
# normal quit, as if its window had been closed, in the middle of a stage:
# one line on stderr, the save file written, exit code 0. The same in the
# middle of its start-up, a damaged save already set aside: the game leaves at
# its first frame; so does a replay's playback, which writes nothing. (The game
# starts with the hang-up's default handling, as from a terminal, even when
# the tests run under nohup, which the game would honour.)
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
'
[ $? = 0 ] || exit 1

# The start-up is held at the game's first connection to the display (after
# the lock, after the save has been read, before the window), by a gate in
# front of an X server of the test's own; the hang-up comes while it is held.
cd "$WORK" || fail "no work folder"
own_x_server
hungup="quenda-vox: the terminal hung up (SIGHUP)"
damaged="quenda-vox: the save file ./Data_b/savedata.sav is damaged (5 bytes, not 96)"
for run in game replay; do
  rm -f Data_b/savedata.sav*
  printf 'short' > Data_b/savedata.sav
  coproc GATE { exec python3 "$here/display_gate.py" --hold "$(head -n 1 display.txt)"; }
  read -r -t 20 gate <&"${GATE[0]}" || fail "the display gate did not start"
  if [ $run = game ]; then
    DISPLAY=":$gate" env --default-signal=HUP "$exe" 2>err.txt & pid=$!
  else
    DISPLAY=":$gate" env --default-signal=HUP "$exe" --replay "$here/../golden/stage1_goal.qvr" \
      2>err.txt >/dev/null & pid=$!
  fi
  read -r -t 20 held <&"${GATE[0]}" && [ "$held" = held ] ||
    { kill -9 $pid; fail "$run: the game never connected to the display: $(cat err.txt)"; }
  # The game waits for the display's answer: the signal reaches it there.
  kill -HUP $pid
  echo go >&"${GATE[1]}"
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 $pid; fail "$run: SIGHUP did not end it"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "$run: a hang-up in the start-up ended it with $rc, expected 0; it said: $(cat err.txt)"
  if [ $run = game ]; then
    expected="$damaged; kept as ./Data_b/savedata.sav.bad, starting with the default settings"
    expected+=$'\n'"$hungup; saving and quitting"
    size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
    [ "$size" = 96 ] || fail "game: the save file size is $size, expected 96"
    [ -e Data_b/savedata.sav.bad ] || fail "game: the damaged save was not set aside"
  else
    expected="$damaged; left as it is, starting with the default settings"$'\n'"$hungup; quitting"
    [ "$(cat Data_b/savedata.sav)" = short ] && [ ! -e Data_b/savedata.sav.bad ] ||
      fail "replay: the playback changed the save file"
  fi
  [ "$(cat err.txt)" = "$expected" ] || fail "$run: it said: $(cat err.txt)"
  exec {GATE[1]}>&-
  wait $GATE_PID 2>/dev/null
done
echo "hang-up test passed"
