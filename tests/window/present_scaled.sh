#!/usr/bin/env bash
# The pixels a real window shows at scales 1 to 3 are the stretched picture's,
# pixel for pixel, whether the window is handed the 512 x 288 picture to
# scale or the whole back buffer (the present probe reads the window back
# from the X server).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
probe=${QUENDA_PRESENT_PROBE:-$(dirname "$wmclose")/quenda-present-probe}
[ -x "$probe" ] || fail "no present probe at $probe"
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
timeout 90 xvfb-run -a -s "-noreset -screen 0 1920x1200x24" "$probe"; rc=$?
[ "$rc" = 0 ] || fail "the present probe exited with $rc"
echo "present test passed"
