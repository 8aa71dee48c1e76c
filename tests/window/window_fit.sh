#!/usr/bin/env bash
# A window scale too big for the screen. On a bare 1280 x 720 X server a 3x
# window (1536 x 864) cannot fit: asked for on the command line, chosen in
# the option settings, or read from the save file, the game opens the 2x
# window (1024 x 576) instead, wholly on the screen with the whole picture
# sharp in it, says so in one line, and the save file keeps the scale asked
# for. Then under openbox on a 1100 x 590 screen, where a 2x window fits only
# without the window manager's borders: chosen in the option settings once
# the borders are known, it stays 1x. The script watches window sizes and
# pixels rather than the clock, so a slow machine only makes it wait longer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel WMCLOSE=$wmclose GAMEDIR=$WORK HERE=$here
line3="quenda-vox: a 3x window (1536 x 864) does not fit on the screen; opening it at 2x (1024 x 576)"
line2="quenda-vox: a 2x window (1024 x 576) does not fit on the screen; opening it at 1x (512 x 288)"
export LINE3=$line3 LINE2=$line2

# What the scripts below share: the game's window at scale $scale.
cat > "$WORK/fit_lib.sh" <<'LIB'
source "$HERE/lib.sh"
cd "$GAMEDIR"
# Logical point (x, y) of the 512 x 288 screen in the window.
at() { echo $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 )); }
lit() { [ "$(pixel "$id" $(at "$1" "$2"))" != 000000 ]; }
# The title, whole: its logo in the middle and the last letter of the
# credit line in the bottom right-hand corner.
title_whole() {
  [ "$(pixel "$id" $(at 256 20))" = 000000 ] &&
    [ "$(brightness "$(pixel "$id" $(at 256 70))")" -gt 60 ] && lit 509 276
}
title_cursor_on() { lit 205 $(( 178 + 16 * $1 )); }
option_cursor_on() { lit 125 $(( 82 + 22 * $1 )); }
menu_open() { [ "$(pixel "$id" $(at 138 38))" = ffffff ]; }
has_size() { [ "$(window_size "$id")" = "$1" ]; }
# The window lies wholly on the W x H screen, borders included.
on_screen() {
  local x y w h
  read -r x y < <(window_position "$id")
  IFS=x read -r w h < <(window_size "$id")
  [ "$x" -ge "$left" ] && [ "$y" -ge "$top" ] && [ $(( x + w + right )) -le "$1" ] &&
    [ $(( y + h + bottom )) -le "$2" ] ||
    fail "the window ${w}x$h at ($x, $y) with borders $left $top $right $bottom is off the $1 x $2 screen"
}
left=0 top=0 right=0 bottom=0
start_game() {
  "$EXE" "$@" 2>err.txt & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"
}
saved_scale() { od -An -t d4 -j 8 -N 4 Data_b/savedata.sav | xargs; }
said() { [ "$(cat err.txt)" = "$1" ] || fail "the game said: $(cat err.txt)"; }
# The title's menu takes input once it has faded in (its cursor shows before).
title_ready() {
  wait_for 30 title_cursor_on 0 || fail "no title menu"
  sleep 1
}
open_options() {
  title_ready
  press Down
  wait_for 10 title_cursor_on 1 || fail "the cursor did not move to RECORDS"
  press Down
  wait_for 10 title_cursor_on 2 || fail "the cursor did not reach OPTIONS"
  press z
  wait_for 30 option_cursor_on 0 || fail "the option menu did not open"
  wait_for 10 menu_open || fail "the option menu did not finish fading in"
  press Down
  wait_for 10 option_cursor_on 1 || fail "the cursor did not move to SE VOLUME"
  press Down
  wait_for 10 option_cursor_on 2 || fail "the cursor did not reach SCREEN MODE"
}
leave_options_and_quit() {
  press Escape                   # leave the menu
  wait_for 30 title_cursor_on 2 || fail "not back on the title menu"
  press Escape                   # EXIT GAME
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not quit"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
}
LIB

xvfb-run -a -s "-noreset -screen 0 1280x720x24" bash -c '
  source "$GAMEDIR/fit_lib.sh"
  scale=2

  # ---- 3x from the command line: this run only ----
  start_game --window-scale 3
  wait_for 20 title_whole || fail "the title is not drawn whole at 2x in the window"
  has_size 1024x576 || fail "window is $(window_size "$id"), expected 1024x576"
  on_screen 1280 720
  said "$LINE3"
  title_ready
  quit_from_title "$pid"
  [ "$(saved_scale)" = 2 ] || fail "saved scale $(saved_scale), expected 2 (the default)"

  # ---- 3x chosen in the option settings: saved ----
  start_game
  has_size 1024x576 || fail "window is $(window_size "$id"), expected 1024x576"
  open_options
  press Right                    # 2X -> 3X
  press z
  wait_for 20 test -s err.txt || fail "nothing said when 3x was chosen"
  said "$LINE3"
  wait_for 20 option_cursor_on 2 || fail "no menu drawn after 3x was chosen"
  has_size 1024x576 || fail "window is $(window_size "$id") after 3x was chosen"
  on_screen 1280 720
  leave_options_and_quit
  [ "$(saved_scale)" = 3 ] || fail "saved scale $(saved_scale), expected 3"

  # ---- 3x from the save file: kept ----
  start_game
  wait_for 20 title_whole || fail "the title is not drawn whole at 2x in the window"
  has_size 1024x576 || fail "window is $(window_size "$id"), expected 1024x576"
  on_screen 1280 720
  said "$LINE3"
  "$WMCLOSE" "$id"
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not close"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  [ "$(saved_scale)" = 3 ] || fail "saved scale $(saved_scale) after closing, expected 3"
' || exit 1

# ---- under openbox: 2x fits the screen only without the borders ----
rm -f "$WORK/Data_b/savedata.sav"
xvfb-run -a -s "-noreset -screen 0 1100x590x24" bash -c '
  source "$GAMEDIR/fit_lib.sh"
  start_openbox
  scale=1
  start_game --window-scale 1
  wait_for 20 title_whole || fail "the title is not drawn whole at 1x in the window"
  # The borders openbox gives the window, once it has framed it.
  wait_for 20 bash -c "xprop -id $id _NET_FRAME_EXTENTS | grep -q =" || fail "no frame"
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS |
                                    sed "s/.*= //; s/,//g")
  [ $(( 576 + top + bottom )) -gt 590 ] || fail "borders $top + $bottom leave room for 2x"
  open_options
  press Right                    # 1X -> 2X
  press z
  wait_for 20 test -s err.txt || fail "nothing said when 2x was chosen"
  said "$LINE2"
  wait_for 20 option_cursor_on 2 || fail "no menu drawn after 2x was chosen"
  has_size 512x288 || fail "window is $(window_size "$id") after 2x was chosen"
  on_screen 1100 590
  leave_options_and_quit
  [ "$(saved_scale)" = 2 ] || fail "saved scale $(saved_scale), expected 2"
  kill $OPENBOX
  echo "window fit test passed"
'
