#!/usr/bin/env bash
# The option settings in a real window, driven by key presses. First run: the
# screen mode goes 2 -> 1 -> 3 -> full screen -> 2, each confirmed on its row,
# and after every change the window has the new size while the game goes on
# drawing the menu into it (full screen covers the display also on the bare X
# server of xvfb-run, where no window manager acts on the request); then the
# window scale 3 and an effect volume of 90
# are chosen, the menu is left and the game quit. Second run: the window
# opens at 1536 x 864, and the settings read from the save file are the ones
# the game writes back when it closes. The script watches window sizes and
# pixels rather than the clock, so a slow machine only makes it wait longer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel WMCLOSE=$wmclose GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1920x1200x24" bash -c '
  source "'"$here"'/lib.sh"
  source "'"$here"'/menu_lib.sh"
  cd "$GAMEDIR"
  # Full screen: the 1024 x 576 back buffer letterboxed into the 1920 x 1200
  # display, 1920 x 1080 from row 60.
  full_ratio=1875 full_top=60
  geometry() { window_size "$id"; }
  # The big "O" of "OPTION SETTINGS" (Font16 at 136, 32): its left stroke.
  heading_shown() {
    for dy in 4 6 8 10; do lit 138 $(( 32 + dy )) && return 0; done
    return 1
  }

  # apply_screen <key> <presses> <scale or full> <geometry>: changes the
  # choice, confirms it, and waits for the window and the menu in it.
  apply_screen() {
    for _ in $(seq 1 "$2"); do press "$1"; done
    press z
    scale=$3
    wait_for 20 has_size "$4" || fail "window is $(geometry) after choosing $3, expected $4"
    xdotool windowfocus "$id"
    wait_for 20 option_cursor_on 2 || fail "no menu drawn in the $4 window"
    heading_shown || fail "no heading drawn in the $4 window"
  }

  # ---- first run: every screen mode, then scale 3 and effect volume 90 ----
  scale=2
  start_game
  has_size 1024x576 || fail "window is $(geometry), expected 1024x576"
  open_options 2                 # SCREEN MODE
  apply_screen Left 1 1 512x288
  apply_screen Right 2 3 1536x864
  apply_screen Right 1 full 1920x1200
  apply_screen Right 2 2 1024x576
  apply_screen Right 1 3 1536x864
  press Up
  wait_for 10 option_cursor_on 1 || fail "the cursor did not reach SE VOLUME"
  press Left                     # 100 -> 90
  leave_options_and_quit
  save=$(od -An -t d4 -N 12 Data_b/savedata.sav | xargs)
  [ "$save" = "80 9 3" ] || fail "save file starts with $save, expected 80 9 3"

  # ---- second run: the window and the volume come from the save file ----
  scale=3
  start_game
  wait_for 10 has_size 1536x864 || fail "second run window is $(geometry), expected 1536x864"
  wait_for 30 title_cursor_on 0 || fail "the title was not drawn in the 1536x864 window"
  "$WMCLOSE" "$id"
  game_ended
  # Closing writes the settings the game holds: what it read at start-up.
  save=$(od -An -t d4 -N 12 Data_b/savedata.sav | xargs)
  [ "$save" = "80 9 3" ] || fail "second run saved $save, expected 80 9 3"
  echo "options window test passed"
'
exit $?
