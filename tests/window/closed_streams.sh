#!/usr/bin/env bash
# Some launchers start a program with its standard streams closed. The files
# the game opens must not take their places: the lock file on descriptor 0 and
# the display's connection on 2 would put the first line the game says into
# the X connection (the window would then no longer end the game, which would
# sit in the display's shutdown holding the lock) or into the lock file. Here
# every line is said: `--window-scale 3` on a 1280 x 720 screen makes the game
# say that the window does not fit before it opens it, and a hang-up makes it
# say why it leaves. With all three streams closed, and with only standard
# error closed, the game ends on its window's close and on SIGHUP with 0, its
# save written and its lock file empty; each next case starts a game on the
# same save, so the one before released its lock.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
setup_game "$exe" "$data"
export EXE=$exe WMCLOSE=$wmclose GAMEDIR=$WORK
xvfb-run -a -s "-noreset -screen 0 1280x720x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  # start <closed>: the game, whose window does not fit at 3x, with the
  # descriptors named closed ("0 1 2" or "2"); what else it prints goes to
  # out.txt. The hang-up keeps its default handling even under nohup.
  start() {
    rm -f Data_b/savedata.sav out.txt
    case $1 in
      "0 1 2") env --default-signal=HUP "$EXE" --window-scale 3 <&- >&- 2>&- & pid=$! ;;
      "2") env --default-signal=HUP "$EXE" --window-scale 3 >out.txt 2>&- & pid=$! ;;
    esac
    id=$(wait_window QUENDA-VOX) || { kill -9 $pid; fail "closed $1: no window appeared"; }
  }
  # ended <closed> <how>: the game ended by itself with 0, wrote its save,
  # and wrote nothing into its lock file or on its standard output.
  ended() {
    local rc size
    wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" ||
      { kill -9 $pid; fail "closed $1: $2 did not end the game"; }
    wait $pid; rc=$?
    [ "$rc" = 0 ] || fail "closed $1: after $2 the game exited with $rc, expected 0"
    size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
    [ "$size" = 96 ] || fail "closed $1: after $2 the save file size is $size, expected 96"
    [ ! -s Data_b/quenda-vox.lock ] ||
      fail "closed $1: the lock file holds: $(cat Data_b/quenda-vox.lock)"
    [ ! -s out.txt ] || fail "closed $1: standard output holds: $(cat out.txt)"
  }
  for closed in "0 1 2" "2"; do
    start "$closed"
    "$WMCLOSE" "$id"
    ended "$closed" "the window closing"
    start "$closed"
    kill -HUP $pid
    ended "$closed" SIGHUP
  done
  # A game started as usual afterwards is not refused either.
  "$EXE" 2>err.txt & pid=$!
  id=$(wait_window QUENDA-VOX) || { kill -9 $pid; fail "the next game did not start: $(cat err.txt)"; }
  "$WMCLOSE" "$id"
  quit_saving $pid "the window closing" ""
  echo "closed-streams test passed"
'
exit $?
