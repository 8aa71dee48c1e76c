#!/usr/bin/env bash
# The real game played with a plain joystick alone (six axes, a hat and twelve
# buttons, not a game controller), no keyboard: the pad driver's run of
# pad_controller.sh with the hat, axes 0 and 1, buttons 0 and 2 (jump and
# confirm), 1 and 3 (action) and 5 and 7 (pause).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
run_pad_driver joystick "$1" "$2" "$3"
