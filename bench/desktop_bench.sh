#!/usr/bin/env bash
# The desktop benchmark: the game against the floor program under Xvfb, from
# a private copy of the generated data. Usage (after building the bench
# targets in build/): bench/desktop_bench.sh [runs] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
runs=${1:-5}
seconds=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/Data_b" "$work/Data_b"
rm -f "$work/Data_b/savedata.sav"
mkdir -p "$work/run" && chmod 700 "$work/run"
cd "$work"
XDG_RUNTIME_DIR="$work/run" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-noreset -screen 0 1280x800x24" \
  "$build/bench/quenda-desktop-bench" "$build/bench/libquenda-first-present.so" "$runs" "$seconds" \
  "$build/quenda-vox" "$build/bench/quenda-sdl-floor"
