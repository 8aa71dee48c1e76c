#!/usr/bin/env bash
# Keys held across a change of screen, in a real window with real key
# events: Escape held down for 0.4, 0.7 and 1.2 s to leave OPTIONS closes the
# menu, and the title that comes back while the key is still down does not
# take that hold for EXIT GAME: the game stays at the title with the cursor
# on OPTIONS. The same for Escape held for 0.7 s to leave the records page
# (Escape is also the start button there). A new press of Escape then quits
# with 0. The script watches pixels rather than the clock, so a slow machine
# only makes it wait longer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel WMCLOSE=$wmclose GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  source "'"$here"'/menu_lib.sh"
  cd "$GAMEDIR"
  scale=2
  # The yellow rule under the hi-score: the records page is fully shown.
  records_shown() { [ "$(pixel "$id" $(at 256 82))" = ffff00 ]; }
  # hold_escape <seconds>: Escape down for that long, then up.
  hold_escape() {
    xdotool keydown Escape
    sleep "$1"
    xdotool keyup Escape
  }
  # still_at_title <row> <what>: back on the title, and still there, whole,
  # with its cursor on that row, well after EXIT GAME would have faded the
  # picture out and ended the game (64 frames).
  still_at_title() {
    wait_for 30 title_cursor_on "$1" || fail "not back on the title menu after $2"
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "the game ended after $2"
    title_whole || fail "the title is not shown whole after $2"
    title_cursor_on "$1" || fail "the title cursor left row $1 after $2"
  }

  start_game
  open_options 0
  for hold in 0.4 0.7 1.2; do
    hold_escape "$hold"
    still_at_title 2 "Escape held for $hold s to leave OPTIONS"
    press z                      # OPTIONS again
    wait_for 30 option_cursor_on 0 || fail "the option menu did not open again"
    wait_for 10 menu_open || fail "the option menu did not fade in again"
  done
  press Escape                   # a short press leaves the menu too
  still_at_title 2 "Escape pressed to leave OPTIONS"

  press Up                       # RECORDS
  wait_for 10 title_cursor_on 1 || fail "the title cursor did not reach RECORDS"
  press z
  wait_for 30 records_shown || fail "the records page did not open"
  hold_escape 0.7
  still_at_title 1 "Escape held for 0.7 s to leave the records page"

  press Escape                   # a new press: EXIT GAME
  game_ended
  echo "held keys window test passed"
'
exit $?
