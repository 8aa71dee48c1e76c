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
  source "'"$here"'/menu_lib.sh"
  cd "$GAMEDIR"
  start_openbox

  # Full screen: the 1024 x 576 back buffer 1.25 times enlarged (the picture
  # 2.5 times) from row 152 of the display.
  full_ratio=1250 full_top=152
  stage_shown() { lit 256 20; }
  full_screen() { has_size 1280x1024 && [ "$(window_position "$id")" = "0 0" ]; }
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
  # The game ends with 0 and says nothing.
  end_game() {
    game_ended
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
  title_ready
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
  open_options 2                 # SCREEN MODE
  apply_screen Left 2 full       # 2X -> 1X -> FULL SCREEN
  apply_screen Right 2 2 1024x576
  read -r x y < <(window_position "$id")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $(( x + 1024 )) -le 1280 ] && [ $(( y + 576 )) -le 1024 ] ||
    fail "the 2x window at ($x, $y) is off the screen"
  apply_screen Left 2 full
  leave_options_and_quit
  [ -s err.txt ] && fail "the game said: $(cat err.txt)"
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
