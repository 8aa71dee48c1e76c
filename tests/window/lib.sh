# Helpers for the real-window tests: run the game in a private copy of the
# data folder under Xvfb and find its window.
set -u
# Every X server these tests start runs with -noreset. By default Xvfb resets
# itself when its last client leaves, and drops any client that connects
# during the reset: the game, started while xdotool polls for its window,
# then fails with "cannot open the display".

# setup_game <exe> <data dir>: makes $WORK with Data_b and a runtime dir.
setup_game() {
  WORK=$(mktemp -d)
  cp -r "$2" "$WORK/Data_b"
  rm -f "$WORK/Data_b/savedata.sav"
  mkdir -p "$WORK/run"
  chmod 700 "$WORK/run"
  export XDG_RUNTIME_DIR="$WORK/run" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  # In the sanitizer build: libraries that SDL loads and unloads while it runs
  # (X extensions) report their own leaks, without symbols to suppress them
  # by. The game's own code is leak-checked by the headless tests.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  trap 'rm -rf "$WORK"' EXIT
}

# own_x_server: an X server of the test's own, in the work folder, started
# and ended with the test: its display number in display.txt, its pid in
# $xpid (for tests that end it, or put something in front of it).
own_x_server() {
  exec 3> >(cat > display.txt)
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null & xpid=$!
  exec 3>&-
  trap 'kill $xpid 2>/dev/null; rm -rf "$WORK"' EXIT
  wait_for 20 test -s display.txt || fail "Xvfb did not start"
}

# wait_window <title>: prints the window id, or fails after 30 s. SDL may
# make the window again while it sets up its renderer (with the flags the
# renderer needs), so an id counts once the same mapped window is found on
# two polls in a row and still answers.
wait_window() {
  local id prev=""
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)
    if [ -n "$id" ] && [ "$id" = "$prev" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
      echo "$id"
      return 0
    fi
    prev=$id
    sleep 0.1
  done
  return 1
}

# start_openbox: starts the openbox window manager on $DISPLAY and waits
# until it manages the screen; its pid is in $OPENBOX.
start_openbox() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/deps.sh)"
  openbox --sm-disable >/dev/null 2>&1 & OPENBOX=$!
  wait_for 20 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "openbox did not start"
}

# window_position <window>: "x y" of the window's top-left corner on the
# screen, inside its frame if it has one. (xdotool adds the frame's offset
# once more.)
window_position() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                           END {print x, y}'
}

# window_size <window>: "WxH".
window_size() {
  xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# press <key> [seconds]: holds a key for a few frames (default 0.1 s), then
# lets go, so the game's once-a-frame keyboard read sees it.
press() {
  xdotool keydown "$1"
  sleep "${2:-0.1}"
  xdotool keyup "$1"
  sleep 0.15
}

# is_black <window> <x> <y>: whether that window pixel is black.
is_black() {
  [ "$("$XPIXEL" "$1" "$2" "$3")" = "000000" ]
}

# pixel <window> <x> <y>: the pixel's colour as RRGGBB.
pixel() {
  "$XPIXEL" "$1" "$2" "$3"
}

# wait_for <seconds> <command...>: runs the command every 0.1 s until it
# succeeds; fails after the given time.
wait_for() {
  local limit=$(( $1 * 10 ))
  shift
  for _ in $(seq 1 "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# What the game's window $id (at the window scale 2) shows: the sky at the
# top of a stage, the title's logo, a stage, the title. A script may define
# its own sky after sourcing this file; the others then read that one.
sky() { pixel "$id" 512 40; }
logo_shown() { [ "$(brightness "$(pixel "$id" 512 140)")" -gt 60 ]; }
stage_shown() { [ "$(sky)" != 000000 ]; }
title_shown() { [ "$(sky)" = 000000 ] && logo_shown; }

# open_pause: presses Escape until the pause menu dims the stage's sky (the
# pause is refused during READY).
open_pause() {
  local bright
  bright=$(brightness "$(sky)")
  for _ in $(seq 1 60); do
    press Escape
    sleep 0.3
    [ "$(brightness "$(sky)")" -lt $(( bright * 3 / 4 )) ] && return 0
  done
  fail "the pause menu never opened"
}

# brightness of an RRGGBB colour: r + g + b
brightness() {
  local c=$1
  echo $(( 16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2} ))
}

# timer_seconds_ones <window>: the ones of the timer's seconds, the fourth
# character of the time (logical x 270, y 272, 16-pixel font at the window
# scale 2), read as white ink or not at the centre of the glyph pixels of its
# rows 0 and 3, which tell every digit from the one and the two before it.
# It stands at 3:00 until GO, then counts down.
timer_seconds_ones() {
  local out="" gx gy
  for gy in 0 3; do
    for gx in 0 1 2 3 4; do
      if [ "$(brightness "$(pixel "$1" $(( 2 * (272 + 2 * gx) + 1 )) \
              $(( 2 * (273 + 2 * gy) + 1 )))")" -gt 600 ]; then
        out="$out#"
      else
        out="$out."
      fi
    done
  done
  echo "$out"
}

# title_cursor_at <row>: whether the title menu's cursor (window scale 2)
# stands on that row (0 START GAME .. 3 EXIT GAME): a point inside its
# arrow in every frame of its animation.
title_cursor_at() {
  [ "$(pixel "$id" $(( 205 * 2 + 1 )) $(( (178 + 16 * $1) * 2 + 1 )))" != 000000 ]
}

# quit_from_title <pid>: on the title with the cursor on START GAME, moves to
# EXIT GAME and chooses it; the game must end with 0 and leave a 96-byte save
# file in Data_b (run from the game's folder).
quit_from_title() {
  local pid=$1 rc size row
  # One press at a time, each seen before the next: two taps that fall
  # between the same two frames of a slow machine would count as one.
  for row in 1 2 3; do          # RECORDS, OPTIONS, EXIT GAME
    press Down
    wait_for 10 title_cursor_at "$row" || fail "the title cursor did not reach row $row"
  done
  press z
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "the game did not quit"; }
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "save file size is $size, expected 96"
}

# quit_saving <pid> <what ended it> <line>: the game must end by itself within
# 20 s with exit code 0, leave a 96-byte save file in Data_b, and have said
# just the given line in err.txt (run from the game's folder).
quit_saving() {
  local pid=$1 what=$2 line=$3 rc size
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || { kill -9 "$pid"; fail "$what did not end the game"; }
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "after $what the game exited with $rc, expected 0; it said: $(cat err.txt)"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "save file size is $size, expected 96"
  [ "$(cat err.txt)" = "$line" ] || fail "it said: $(cat err.txt)"
}

# run_pad_driver <mode> <exe> <data dir> <wm-close>: runs the pad driver
# ($QUENDA_PAD_DRIVER, or the one next to wm-close) in the given mode under
# Xvfb in a private copy of the data folder; it must end with 0.
run_pad_driver() {
  local mode=$1 exe=$2 data=$3 wmclose=$4 driver rc
  driver=${QUENDA_PAD_DRIVER:-$(dirname "$wmclose")/quenda-pad-driver}
  [ -x "$driver" ] || fail "no pad driver at $driver"
  setup_game "$exe" "$data"
  cd "$WORK" || fail "no work folder"
  timeout 90 xvfb-run -a -s "-noreset -screen 0 1280x800x24" "$driver" "$mode"; rc=$?
  [ "$rc" = 0 ] || fail "the pad driver exited with $rc"
  echo "$mode test passed"
}
