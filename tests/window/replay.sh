#!/usr/bin/env bash
# A golden replay played with --replay in a real window, at 4x speed with the
# right arrow held (the keys do not reach the replayed game), reaches the
# same final score, stage, lives and frame count as --verify prints headless;
# Escape pauses it; at its end the program ends by itself with 0, having
# written nothing into the data folder.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
golden=$here/../golden/stage1_goal.qvr
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
# --verify opens no window: it runs with no display at all.
verified=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --verify "$golden") ||
  fail "--verify failed: $verified"
expected=$(echo "$verified" | grep '^score ')
[ -n "$expected" ] || fail "--verify printed no score: $verified"
(cd Data_b && find . | sort) > data-before.txt
export EXE=$exe XPIXEL=$xpixel GAMEDIR=$WORK GOLDEN=$golden
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  "$EXE" --replay "$GOLDEN" > replay.out & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"
  # The replayed game starts at once, without the title.
  wait_for 30 stage_shown || fail "the replayed stage did not appear"
  # The seconds of the timer stand still while the replay is paused, and go on
  # after a second Escape.
  seconds_digit() { timer_seconds_ones "$id"; }
  standing=$(seconds_digit)
  timer_started() { [ "$(seconds_digit)" != "$standing" ]; }
  wait_for 30 timer_started || fail "the timer of the replayed game did not start"
  press Escape
  sleep 0.3
  held=$(seconds_digit)
  sleep 1.5
  [ "$(seconds_digit)" = "$held" ] || fail "the replay went on while paused"
  press Escape
  xdotool keydown Right
  start=$SECONDS
  wait_for 90 grep -q "^score " replay.out || { xdotool keyup Right; fail "the replay did not end"; }
  xdotool keyup Right
  echo "the rest of the replay took $((SECONDS - start)) s with the right arrow held"
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "the game did not end with the replay"; }
  wait "$pid"; rc=$?
  [ "$rc" = 0 ] || fail "the replay ended with exit code $rc"
'
rc=$?
[ $rc = 0 ] || exit $rc
(cd "$WORK/Data_b" && find . | sort) > "$WORK/data-after.txt"
cmp -s "$WORK/data-before.txt" "$WORK/data-after.txt" ||
  fail "the replay wrote into the data folder: $(diff "$WORK/data-before.txt" "$WORK/data-after.txt")"
played=$(grep '^score ' "$WORK/replay.out")
[ "$played" = "$expected" ] || fail "--replay ended with \"$played\", --verify with \"$expected\""
echo "replay in the window: $played, as --verify"
