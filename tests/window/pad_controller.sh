#!/usr/bin/env bash
# The real game played with a game controller alone, no keyboard: an SDL
# virtual controller plugged into the game's own process by the pad driver,
# which runs the real start-up and frame loop in a real window and works the
# pad frame by frame: title -> START GAME -> run, shift up and jump -> the pad
# unplugged and plugged in again on the stage -> pause, resume, pause ->
# EXIT TO TITLE -> unplugged and plugged in on the title -> EXIT GAME.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
driver=${QUENDA_PAD_DRIVER:-$(dirname "$wmclose")/quenda-pad-driver}
[ -x "$driver" ] || fail "no pad driver at $driver"
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
timeout 90 xvfb-run -a -s "-screen 0 1280x800x24" "$driver" controller; rc=$?
[ "$rc" = 0 ] || fail "the pad driver exited with $rc"
echo "controller test passed"
