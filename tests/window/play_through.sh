#!/usr/bin/env bash
# The real game in a real window, driven by key presses: from the title into a
# stage (READY, GO, the timer counting down), the pause menu's EXIT TO TITLE,
# then EXIT GAME, which ends the game with 0 and a written save file. The
# script watches the screen instead of trusting the clock, so a slow machine
# (or a sanitizer build) only makes it wait longer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  "$EXE" & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"

  wait_for 30 logo_shown || fail "the title did not appear"
  sleep 1                       # the menu takes input once it has faded in
  press z                       # START GAME
  wait_for 30 stage_shown || fail "no stage after START GAME"
  seconds_digit() { timer_seconds_ones "$id"; }
  standing=$(seconds_digit)
  timer_started() { [ "$(seconds_digit)" != "$standing" ]; }
  wait_for 30 timer_started || fail "the timer did not start"
  first=$(seconds_digit)
  sleep 1
  moved_on() { [ "$(seconds_digit)" != "$first" ]; }
  wait_for 10 moved_on || fail "the timer showed the same second for 10 s"
  sleep 0.5
  open_pause
  press Down                    # EXIT TO TITLE
  press z
  wait_for 30 title_shown || fail "not back on the title"
  sleep 1
  quit_from_title "$pid"
  echo "play-through passed"
'
exit $?
