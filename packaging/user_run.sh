#!/usr/bin/env bash
# The installed game as a player meets it, run by scripts/ci-package.sh as a
# new user without privileges, from the home folder (no Data_b there):
#   - quenda-vox is found on the PATH of a login shell;
#   - it reaches the title in a 2x window, opens OPTIONS, applies the 3x
#     window, leaves the menu and quits with EXIT GAME (exit code 0);
#   - the save is ~/.local/share/quenda-vox/savedata.sav (the folder private
#     to the user) and holds the window scale 3;
#   - started again, the game opens its window at 3x and reaches the title.
# Usage (inside Xvfb): user_run.sh <folder holding lib.sh and x-pixel>
set -u
tools=$1
source "$tools/lib.sh"
export XPIXEL=$tools/x-pixel SDL_AUDIODRIVER=dummy
cd "$HOME" || fail "no home folder"

exe=$(command -v quenda-vox) || fail "quenda-vox is not on the PATH ($PATH)"
echo "user run: $(id -un) starts $exe from $PWD"
save=$HOME/.local/share/quenda-vox/savedata.sav
[ ! -e "$save" ] || fail "a save is there before the first run"

geometry() { xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}'; }
has_geometry() { [ "$(geometry)" = "$1" ]; }
# Logical point (x, y) of the 512 x 288 screen in a window of scale $scale.
at() { echo $(( $1 * scale + scale / 2 )) $(( $2 * scale + scale / 2 )); }
lit() { [ "$(pixel "$id" $(at "$1" "$2"))" != 000000 ]; }
# The animated cursor arrow: title menu rows from y 170, option rows from 74.
title_cursor_on() { lit 205 $(( 178 + 16 * $1 )); }
option_cursor_on() { lit 125 $(( 82 + 22 * $1 )); }

start_game() {
  quenda-vox & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"
}
quit_game() {
  press Escape                  # on the title: EXIT GAME
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "the game did not quit"; }
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
}

# ---- first run: the title, OPTIONS, the 3x window, quit ----
scale=2
start_game
wait_for 10 has_geometry 1024x576 || fail "window is $(geometry), expected 1024x576"
wait_for 30 title_cursor_on 0 || fail "the title did not appear"
echo "user run: the title is shown in a 1024x576 window"
press Down
press Down
wait_for 10 title_cursor_on 2 || fail "the cursor did not reach OPTIONS"
press z
wait_for 30 option_cursor_on 0 || fail "the option menu did not open"
press Down
press Down
wait_for 10 option_cursor_on 2 || fail "the cursor did not reach SCREEN MODE"
press Right                     # 2X WINDOWED -> 3X WINDOWED
press z
scale=3
wait_for 20 has_geometry 1536x864 || fail "window is $(geometry) after choosing 3x, expected 1536x864"
xdotool windowfocus "$id"
wait_for 20 option_cursor_on 2 || fail "no option menu drawn in the 1536x864 window"
echo "user run: OPTIONS applied the 3x window"
press Escape                    # leave the menu: the settings are saved
wait_for 30 title_cursor_on 2 || fail "not back on the title menu"
quit_game

[ "$(stat -c %s "$save" 2>/dev/null)" = 96 ] || fail "no 96-byte save at $save"
[ "$(stat -c %a "$(dirname "$save")")" = 700 ] || fail "$(dirname "$save") is not private to the user"
saved_scale=$(od -An -t d4 -j 8 -N 4 "$save" | xargs)
[ "$saved_scale" = 3 ] || fail "the save holds window scale $saved_scale, expected 3"
echo "user run: saved in $save (window scale 3)"

# ---- second run: the 3x window from the save ----
start_game
wait_for 10 has_geometry 1536x864 || fail "second run window is $(geometry), expected 1536x864"
wait_for 30 title_cursor_on 0 || fail "the title was not drawn in the 1536x864 window"
echo "user run: started again at 3x"
quit_game
echo "user run passed"
