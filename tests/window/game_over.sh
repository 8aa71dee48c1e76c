#!/usr/bin/env bash
# The real game in a real window, played by nobody: START GAME, then no key
# at all until the train has taken every life and GAME OVER stands on the
# screen; its prompt's key brings the title back, and EXIT GAME ends the game
# with 0 and a written save file.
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
  # Logical pixels at the window scale 2.
  lpixel() { pixel "$id" $(( 2 * $1 + 1 )) $(( 2 * $2 + 1 )); }
  lit() { [ "$(brightness "$(lpixel "$1" "$2")")" -gt 700 ]; }
  sky() { lpixel 256 20; }
  # The white strokes of "GAME OVER" where its panel comes to rest (the top
  # of the G, the bar of the A, the sides of the M and of the O, the E), and the
  # hole of the G, which is not white.
  game_over_shown() {
    lit 190 113 && lit 186 119 && lit 205 119 && lit 218 117 && lit 226 117 &&
      lit 234 117 && lit 266 117 && lit 274 117 && ! lit 190 117
  }

  wait_for 30 logo_shown || fail "the title did not appear"
  sleep 1                       # the menu takes input once it has faded in
  press z                       # START GAME
  wait_for 30 stage_shown || fail "no stage after START GAME"
  game_over_shown && fail "GAME OVER before the game"
  wait_for 150 game_over_shown || fail "no GAME OVER after 150 s of an idle player"
  sleep 1                       # the prompt shows once the panel has come to rest
  press z
  wait_for 30 title_shown || fail "not back on the title after GAME OVER"
  sleep 1
  quit_from_title "$pid"
  echo "game-over play-through passed"
'
exit $?
