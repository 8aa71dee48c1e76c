# shellcheck shell=bash disable=SC2046  # at prints "x y": two words on purpose
# Helpers for the real-window tests that drive the title and the option
# menu: where a logical point of the 512 x 288 screen lies in the window,
# what the menus show, and the game started, led to its option menu and
# ended. Source it after lib.sh in the game's folder, with $EXE the program
# and $scale the window scale (1, 2, 3) or "full". In full screen the 1024 x
# 576 back buffer is drawn $full_ratio/1000 times enlarged from row
# $full_top of the display (the scripts set both).
scale=2 full_ratio=1000 full_top=0

# Logical point (x, y) of the 512 x 288 screen on the window: the centre of
# its pixel square.
at() {
  if [ "$scale" = full ]; then
    echo $(( (2 * $1 + 1) * full_ratio / 1000 )) $(( full_top + (2 * $2 + 1) * full_ratio / 1000 ))
  else
    echo $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 ))
  fi
}
lit() { [ "$(pixel "$id" $(at "$1" "$2"))" != 000000 ]; }
# The title, whole: its logo in the middle and the last letter of the
# credit line in the bottom right-hand corner.
title_whole() {
  [ "$(pixel "$id" $(at 256 20))" = 000000 ] &&
    [ "$(brightness "$(pixel "$id" $(at 256 70))")" -gt 60 ] && lit 509 276
}
# A point inside the animated cursor arrow of every frame: the title menu
# (16 pixels a row from y 170) and the option menu (22 a row from y 74).
title_cursor_on() { lit 205 $(( 178 + 16 * $1 )); }
option_cursor_on() { lit 125 $(( 82 + 22 * $1 )); }
# The option menu takes input once it has faded in: its heading is then white.
menu_open() { [ "$(pixel "$id" $(at 138 38))" = ffffff ]; }
has_size() { [ "$(window_size "$id")" = "$1" ]; }
# The window scale the save file holds (0 for full screen).
saved_scale() { od -An -t d4 -j 8 -N 4 Data_b/savedata.sav | xargs; }

# start_game [option...]: the game in the background ($pid), its window ($id)
# focused, what it says in err.txt.
start_game() {
  "$EXE" "$@" 2>err.txt & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"
}
# The title's menu takes input once it has faded in (its cursor shows before).
title_ready() {
  wait_for 30 title_cursor_on 0 || fail "no title menu"
  sleep 1
}
# From the title to the option menu's row $1 (0 is BGM VOLUME, 2 SCREEN
# MODE). One press at a time, each seen before the next: two taps that fall
# between the same two frames of a slow machine would count as one.
open_options() {
  local row
  title_ready
  for row in 1 2; do             # RECORDS, OPTIONS
    press Down
    wait_for 10 title_cursor_on "$row" || fail "the title cursor did not reach row $row"
  done
  press z
  wait_for 30 option_cursor_on 0 || fail "the option menu did not open"
  wait_for 10 menu_open || fail "the option menu did not finish fading in"
  for row in $(seq 1 "${1:-0}"); do
    press Down
    wait_for 10 option_cursor_on "$row" || fail "the option cursor did not reach row $row"
  done
}
# Waits for the game to end and fails unless it exited with 0.
game_ended() {
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not end"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
}
# From the option menu back to the title, and EXIT GAME.
leave_options_and_quit() {
  press Escape                   # leave the menu
  wait_for 30 title_cursor_on 2 || fail "not back on the title menu"
  press Escape                   # EXIT GAME
  game_ended
}
