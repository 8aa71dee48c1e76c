#!/usr/bin/env bash
# Every pixel of full screen, read back from the X server by the present
# probe: the window covers the display and shows the picture over the
# largest rectangle of its shape, centred, scaled with nearest-neighbour
# sampling, with black bars where the display's shape differs. Under openbox
# on 1280 x 1024 (bars above and below) and on 1366 x 768 (one column left
# over), and on a bare X server of 2560 x 1080 (bars at the sides), where no
# window manager acts on the request.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3
probe=${QUENDA_PRESENT_PROBE:-$(dirname "$wmclose")/quenda-present-probe}
[ -x "$probe" ] || fail "no present probe at $probe"
setup_game "$exe" "$data"
cd "$WORK" || fail "no work folder"
export PROBE=$probe HERE=$here
# full_screen <screen> <window manager: openbox or none> <x y w h of the picture>
full_screen() {
  local rc
  echo "-- $1, window manager: $2"
  timeout 90 xvfb-run -a -s "-noreset -screen 0 ${1}x24" bash -c '
    source "$HERE/lib.sh"
    [ "$0" = openbox ] && start_openbox
    "$PROBE" full "$@"' "$2" "$3" "$4" "$5" "$6"; rc=$?
  [ "$rc" = 0 ] || fail "the present probe exited with $rc on $1 ($2)"
}
full_screen 1280x1024 openbox 0 152 1280 720
full_screen 1366x768 openbox 0 0 1365 768
full_screen 2560x1080 none 320 0 1920 1080
echo "full-screen present test passed"
