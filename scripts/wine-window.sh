#!/usr/bin/env bash
# The Windows game in a real window under Wine on Xvfb:
#
#   scripts/wine-window.sh [build folder, default build-win64] [zip]
#
# quenda-vox.exe, started in a copy of the generated data folder (or in the
# unpacked zip of scripts/package-windows.sh, when given) as Explorer starts
# it (`start`), opens its 1024 x 576 window titled QUENDA-VOX and no console
# window beside it, and draws the title (a screenshot of it, which must not be
# black, is kept as <build>/wine-title.png); a second copy started meanwhile
# ends with -1; then EXIT GAME, chosen with real key presses, ends the game
# with 0 and leaves the 96-byte save file. Last, started from a console
# program as cmd.exe starts it (tests/window/console_probe.c), the windowed
# program prints --version and an unknown option's message on that console.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build-win64}" && pwd)
[ -f "$build/quenda-vox.exe" ] || { echo "no $build/quenda-vox.exe" >&2; exit 1; }
zip=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work=$tmp
if [ -n "$zip" ]; then
  unzip -q "$zip" -d "$tmp"
  work=$tmp/quenda-vox
else
  cp "$build/quenda-vox.exe" "$work/"
  cp -r "$build/Data_b" "$work/Data_b"
  rm -f "$work/Data_b/savedata.sav" "$work/Data_b/.generated"
fi
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -o "$tmp/console-probe.exe" \
  tests/window/console_probe.c
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all SHOT=$build/wine-title.png GAMEDIR=$work
export WINE=/usr/lib/wine/wine64 LIB=$PWD/tests/window/lib.sh PROBE=$tmp/console-probe.exe
# A Wine server still running for this prefix (the headless tests just before
# start one, and it lingers a few seconds after them) was started without a
# display: every window the game asks of it would fail ("Couldn't create
# window"). Wait for it to end, and end it if it hangs, so that the game's
# own server starts on the X server below.
timeout 60 /usr/lib/wine/wineserver64 -w || /usr/lib/wine/wineserver64 -k || true
# Wine's own complaints (no sound card here) go to a log, shown on failure.
log=$build/wine-window.log
xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "$LIB"
  cd "$GAMEDIR"
  # As a double-click starts it: "start /wait" ends with the game'"'"'s exit code.
  "$WINE" start /wait /unix "$GAMEDIR/quenda-vox.exe" & pid=$!
  id=""
  for _ in $(seq 1 60); do
    id=$(xdotool search --name "^QUENDA-VOX\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 1
  done
  [ -n "$id" ] || { kill $pid; fail "no window appeared"; }
  geometry=$(xdotool getwindowgeometry "$id" | awk "/Geometry/ {print \$2}")
  [ "$geometry" = "1024x576" ] || fail "window is $geometry, expected 1024x576"
  sleep 4  # the title fades in
  # A console program would have a console window, titled with its path.
  others=$(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
             [ "$w" = "$id" ] || xdotool getwindowname "$w"; done | grep . || true)
  [ -z "$others" ] || fail "windows beside the game: $others"
  echo "wine-window: the game'"'"'s window alone, no console window"
  import -window "$id" "$SHOT"
  mean=$(convert "$SHOT" -format "%[fx:int(mean*1000)]" info:)
  echo "wine-window: title screenshot $SHOT, mean brightness $mean/1000"
  [ "$mean" -gt 20 ] || fail "the title is black"
  timeout 60 "$WINE" quenda-vox.exe 2>second.err; second=$?
  [ "$second" = 255 ] || fail "a second copy exited with $second, expected 255 (-1)"
  kill -0 $pid || fail "the first copy died"
  xdotool mousemove --window "$id" 200 200
  sleep 0.5
  press Down; press Down; press Down  # EXIT GAME
  press z
  wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not quit"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "save file size is $size, expected 96"
  grep -q "^quenda-vox: another copy of QUENDA-VOX is already running" second.err ||
    fail "the second copy said: $(cat second.err)"
  # Standard output and standard error on the console of the program that
  # started it (the lines as the console wraps them at 80 columns).
  "$WINE" "$PROBE" console.txt "quenda-vox.exe --version" || fail "console-probe failed"
  tr -d "\r" <console.txt >console-version.txt
  grep -qx "quenda-vox [0-9.]*" console-version.txt && grep -qx "exit code 0" console-version.txt ||
    fail "--version on a console printed: $(cat console-version.txt)"
  "$WINE" "$PROBE" console.txt "quenda-vox.exe --no-such-option" || fail "console-probe failed"
  tr -d "\r" <console.txt >console-error.txt
  grep -q "^quenda-vox: unknown option" console-error.txt && grep -qx "exit code 2" console-error.txt ||
    fail "an unknown option on a console printed: $(cat console-error.txt)"
  echo "wine-window: on a console: $(head -n 1 console-version.txt)"
  echo "wine-window: window, no console window, title, single copy, EXIT GAME and console output passed"
' 2>"$log" || {
  status=$?
  tail -n 30 "$log" >&2
  exit $status
}
