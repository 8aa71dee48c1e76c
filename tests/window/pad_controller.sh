#!/usr/bin/env bash
# The real game played with a game controller alone, no keyboard: an SDL
# virtual controller plugged into the game's own process by the pad driver,
# which runs the real start-up and frame loop in a real window and works the
# pad frame by frame: title -> START GAME -> run, shift up and jump -> the pad
# unplugged and plugged in again on the stage -> pause, resume, pause ->
# EXIT TO TITLE -> unplugged and plugged in on the title -> EXIT GAME.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
run_pad_driver controller "$1" "$2" "$3"
