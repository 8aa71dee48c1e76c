#!/usr/bin/env bash
# The real game played with a plain joystick alone (six axes, a hat and twelve
# buttons, not a game controller), no keyboard: the pad driver's run of
# pad_controller.sh with the hat, axes 0 and 1, buttons 0 and 2 (jump and
# confirm), 1 and 3 (action) and 5 and 7 (pause).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
driver=${QUENDA_PAD_DRIVER:-$(dirname "$wmclose")/quenda-pad-driver}
[ -x "$driver" ] || fail "no pad driver at $driver"
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
timeout 90 xvfb-run -a -s "-screen 0 1280x800x24" "$driver" joystick; rc=$?
[ "$rc" = 0 ] || fail "the pad driver exited with $rc"
echo "joystick test passed"
