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
source "$HERE/menu_lib.sh"
cd "$GAMEDIR"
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
said() { [ "$(cat err.txt)" = "$1" ] || fail "the game said: $(cat err.txt)"; }
# A scale one step bigger chosen in the option menu's SCREEN MODE row: the
# game says $1 and goes on drawing the menu.
choose_bigger_scale() {
  press Right
  press z
  wait_for 20 test -s err.txt || fail "nothing said when a bigger scale was chosen"
  said "$1"
  wait_for 20 option_cursor_on 2 || fail "no menu drawn after a bigger scale was chosen"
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
  open_options 2
  choose_bigger_scale "$LINE3"   # 2X -> 3X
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
  game_ended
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
  open_options 2
  choose_bigger_scale "$LINE2"   # 1X -> 2X
  has_size 512x288 || fail "window is $(window_size "$id") after 2x was chosen"
  on_screen 1100 590
  leave_options_and_quit
  [ "$(saved_scale)" = 2 ] || fail "saved scale $(saved_scale), expected 2"
  kill $OPENBOX
  echo "window fit test passed"
'
