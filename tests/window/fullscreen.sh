#!/usr/bin/env bash
# Full screen under a window manager (openbox) on a 1280 x 1024 screen, whose
# shape is not the picture's: the window covers the screen and the 512 x 288
# picture fills its width, 2.5 times enlarged, centred between black bars of
# 152 rows above and below. First `--fullscreen` (this run only: the save file
# keeps the window), through the title to a stage; then the option settings
# switch to full screen, back to a 2x window framed on the screen and to full
# screen again, which is saved; the third run starts full screen from the
# save file. (tests/window/present_fullscreen.sh checks every pixel of the
# scaling.) The script watches window sizes and pixels rather than the clock,
# so a slow machine only makes it wait longer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel WMCLOSE=$wmclose GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  start_openbox

  # Logical point (x, y) of the 512 x 288 screen on the display: the centre
  # of its 2.5 x 2.5 square from row 152 in full screen, else in a window.
  at() {
    if [ "$scale" = full ]; then
      echo $(( (2 * $1 + 1) * 5 / 4 )) $(( 152 + (2 * $2 + 1) * 5 / 4 ))
    else
      echo $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 ))
    fi
  }
  lit() { [ "$(pixel "$id" $(at "$1" "$2"))" != 000000 ]; }
  title_whole() {
    [ "$(pixel "$id" $(at 256 20))" = 000000 ] &&
      [ "$(brightness "$(pixel "$id" $(at 256 70))")" -gt 60 ] && lit 509 276
  }
  title_cursor_on() { lit 205 $(( 178 + 16 * $1 )); }
  option_cursor_on() { lit 125 $(( 82 + 22 * $1 )); }
  menu_open() { [ "$(pixel "$id" $(at 138 38))" = ffffff ]; }
  stage_shown() { lit 256 20; }
  has_size() { [ "$(window_size "$id")" = "$1" ]; }
  full_screen() { has_size 1280x1024 && [ "$(window_position "$id")" = "0 0" ]; }
  saved_scale() { od -An -t d4 -j 8 -N 4 Data_b/savedata.sav | xargs; }
  # The bars and the picture between them, on a stage: black up to row 151
  # and from row 872; the sky in rows 152 to 871 at both edges of the screen.
  bars_around_the_picture() {
    local x y
    for x in 0 640 1279; do
      [ "$(pixel "$id" "$x" 151)" = 000000 ] || fail "($x, 151) is not black"
      [ "$(pixel "$id" "$x" 872)" = 000000 ] || fail "($x, 872) is not black"
      [ "$(pixel "$id" "$x" 152)" != 000000 ] || fail "($x, 152) is black"
      [ "$(pixel "$id" "$x" 871)" != 000000 ] || fail "($x, 871) is black"
    done
  }
  start_game() {
    "$EXE" "$@" 2>err.txt & pid=$!
    id=$(wait_window QUENDA-VOX) || fail "no window appeared"
    xdotool windowfocus "$id"
  }
  end_game() {
    wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not end"; }
    wait $pid; rc=$?
    [ "$rc" = 0 ] || fail "the game exited with $rc"
    [ -s err.txt ] && fail "the game said: $(cat err.txt)"
    return 0
  }
  apply_screen() {
    for _ in $(seq 1 "$2"); do press "$1"; done
    press z
    scale=$3
    if [ "$scale" = full ]; then
      wait_for 20 full_screen || fail "window is $(window_size "$id") at $(window_position "$id")"
    else
      wait_for 20 has_size "$4" || fail "window is $(window_size "$id"), expected $4"
    fi
    xdotool windowfocus "$id"
    wait_for 20 option_cursor_on 2 || fail "no menu drawn after choosing $3"
    menu_open || fail "no heading drawn after choosing $3"
  }

  # ---- --fullscreen: the title and a stage, letterboxed ----
  scale=full
  start_game --fullscreen
  wait_for 20 full_screen || fail "window is $(window_size "$id") at $(window_position "$id")"
  wait_for 30 title_whole || fail "the title is not drawn whole in full screen"
  wait_for 30 title_cursor_on 0 || fail "no title menu"
  sleep 1                        # it takes input once it has faded in
  press z                        # START GAME
  wait_for 30 stage_shown || fail "no stage after START GAME"
  bars_around_the_picture
  "$WMCLOSE" "$id"
  end_game
  [ "$(saved_scale)" = 2 ] || fail "saved scale $(saved_scale), expected 2 (the default)"

  # ---- the option settings: full screen, a 2x window, full screen ----
  scale=2
  start_game
  wait_for 20 has_size 1024x576 || fail "window is $(window_size "$id"), expected 1024x576"
  wait_for 30 title_cursor_on 0 || fail "no title menu"
  sleep 1                        # it takes input once it has faded in
  for row in 1 2; do             # RECORDS, OPTIONS
    press Down
    wait_for 10 title_cursor_on "$row" || fail "the title cursor did not reach row $row"
  done
  press z
  wait_for 30 option_cursor_on 0 || fail "the option menu did not open"
  wait_for 10 menu_open || fail "the option menu did not finish fading in"
  for row in 1 2; do             # SE VOLUME, SCREEN MODE
    press Down
    wait_for 10 option_cursor_on "$row" || fail "the option cursor did not reach row $row"
  done
  apply_screen Left 2 full       # 2X -> 1X -> FULL SCREEN
  apply_screen Right 2 2 1024x576
  read -r x y < <(window_position "$id")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $(( x + 1024 )) -le 1280 ] && [ $(( y + 576 )) -le 1024 ] ||
    fail "the 2x window at ($x, $y) is off the screen"
  apply_screen Left 2 full
  press Escape                   # leave the menu
  wait_for 30 title_cursor_on 2 || fail "not back on the title menu"
  press Escape                   # EXIT GAME
  end_game
  [ "$(saved_scale)" = 0 ] || fail "saved scale $(saved_scale), expected 0 (full screen)"

  # ---- full screen from the save file ----
  scale=full
  start_game
  wait_for 20 full_screen || fail "window is $(window_size "$id") at $(window_position "$id")"
  wait_for 30 title_whole || fail "the title is not drawn whole in full screen"
  "$WMCLOSE" "$id"
  end_game
  [ "$(saved_scale)" = 0 ] || fail "saved scale $(saved_scale), expected 0 (full screen)"
  kill $OPENBOX
  echo "full-screen test passed"
'
