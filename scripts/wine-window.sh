#!/usr/bin/env bash
# The Windows game in a real window under Wine on Xvfb:
#
#   scripts/wine-window.sh [build folder, default build-win64] [zip]
#
# quenda-vox.exe, started in a copy of the generated data folder (or in the
# unpacked zip of scripts/package-windows.sh, when given) as Explorer starts
# it (tests/window/explorer_probe.c: no console, no standard handles), with
# a damaged save file, opens its 1024 x 576 window titled QUENDA-VOX and no
# console window beside it, and draws the title (a screenshot of it, which
# must not be black, is kept as <build>/wine-title.png); the line that says
# the save was set aside is in the log beside the save (quenda-vox.log, CR
# LF line ends) while the game runs; a second copy started meanwhile ends
# with -1 and leaves the log as it was; then EXIT GAME, chosen with real key
# presses, ends the game with 0 and leaves the 96-byte save file. Started
# from a console program as cmd.exe starts it (tests/window/console_probe.c),
# the windowed program prints --version and an unknown option's message on
# that console.
#
# A run that cannot start: started as Explorer starts it, it shows what it
# would have said on standard error in a message box titled QUENDA-VOX, word
# for word but for the program's name in front of each line (the title says
# it) and a non-breaking hyphen in the program's name inside a line, and
# ends with its exit code once the box is closed: the program copied alone
# (no data folder), a second copy while the game runs, a wrong command-line
# value (a shortcut's). With a console, or with standard error sent to a
# file, it says the same there and shows no box. The box of the wrong value,
# whose long line the box breaks, is kept as <build>/wine-box.png.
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
# The probes in a folder of their own: Windows looks for the program a
# command line names in the starter's folder before the current one.
mkdir "$tmp/probes"
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -o "$tmp/probes/console-probe.exe" \
  tests/window/console_probe.c
x86_64-w64-mingw32-gcc-posix -O2 -Wall -Wextra -o "$tmp/probes/explorer-probe.exe" \
  tests/window/explorer_probe.c
# The program copied alone into a folder of its own: no data folder anywhere.
mkdir "$tmp/alone"
cp "$build/quenda-vox.exe" "$tmp/alone/"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all SHOT=$build/wine-title.png GAMEDIR=$work
export WINE=/usr/lib/wine/wine64 LIB=$PWD/tests/window/lib.sh PROBE=$tmp/probes/console-probe.exe
export EXPLORER=$tmp/probes/explorer-probe.exe ALONE=$tmp/alone BOXES=$tmp/boxes.sh
export BOXSHOT=$build/wine-box.png
# The message boxes of a run that cannot start (sourced by the script under
# Xvfb below).
cat >"$BOXES" <<'BOXES_END'
# The non-breaking hyphen (U+2011) in UTF-8.
nb=$'\xe2\x80\x91'
# explorer_box <what> <command line> <exit code> <text> [screenshot]: in the
# current folder, the command started as Explorer starts it shows a message
# box titled QUENDA-VOX (a window of its own, not the game's $id), holding
# the text word for word; closed with Return, the program ends with the exit
# code.
explorer_box() {
  local what=$1 command=$2 code=$3 line=$4 shot=${5:-} pid box="" w size
  rm -f box.txt
  "$WINE" "$EXPLORER" box.txt "$command" & pid=$!
  for _ in $(seq 1 300); do
    for w in $(xdotool search --onlyvisible --name "^QUENDA-VOX\$" 2>/dev/null); do
      [ "$w" = "${id:-}" ] || box=$w
    done
    [ -n "$box" ] && break
    sleep 0.2
  done
  [ -n "$box" ] || { kill $pid; fail "$what: no message box appeared: $(cat box.txt 2>&1)"; }
  size=$(window_size "$box")
  [ "$size" != 1024x576 ] || fail "$what: the window is the game's size ($size), not a message box's"
  wait_for 30 grep -q "^box: " box.txt || fail "$what: the probe did not read the box"
  [ -z "$shot" ] || import -window "$box" "$shot"
  # The keys go where the pointer is (no window manager): a click on the
  # box's text, then its button's key.
  xdotool mousemove --window "$box" 20 20 click 1
  sleep 0.3
  press Return
  wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "$what: the box did not close"; }
  wait $pid || fail "$what: the probe failed: $(cat box.txt)"
  tr -d "\r" <box.txt >box-lf.txt
  grep -qx "box: QUENDA-VOX" box-lf.txt || fail "$what: the box is titled: $(head -n 1 box-lf.txt)"
  grep -qxF "text: $line" box-lf.txt || fail "$what: the box says: $(cat box-lf.txt)"
  grep -qx "exit code $code" box-lf.txt || fail "$what: $(tail -n 1 box-lf.txt), expected $code"
  echo "wine-window: $what, as Explorer starts it: a message box, \"$line\""
}

# no_box <what> <command line> <exit code> <line>: the command started from a
# console program (tests/window/console_probe.c) prints the line there (as
# the console wraps it) and ends with the exit code, and no box shows.
no_box() {
  local what=$1 command=$2 code=$3 line=$4 pid printed
  "$WINE" "$PROBE" console.txt "$command" & pid=$!
  while kill -0 $pid 2>/dev/null; do
    if xdotool search --onlyvisible --name "^QUENDA-VOX\$" >/dev/null 2>&1; then
      xdotool key Return
      fail "$what: a window showed, with a console"
    fi
    sleep 0.2
  done
  wait $pid || fail "$what: console-probe failed ($?)"
  tr -d "\r" <console.txt >console-lf.txt
  grep -qx "exit code $code" console-lf.txt || fail "$what on a console: $(cat console-lf.txt)"
  # The console's lines joined again (its wrapping drops a space at the edge).
  printed=$(grep -vx "exit code $code" console-lf.txt | tr -d "\n ")
  [ "$printed" = "$(tr -d " " <<<"$line")" ] || fail "$what on a console printed: $(cat console-lf.txt)"
  echo "wine-window: $what, on a console: the line, no box"
}
BOXES_END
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
  source "$BOXES"
  # The program alone: with standard error sent to a file it says why there
  # (and shows no box: it would never end), as Explorer starts it in a box.
  cd "$ALONE"
  timeout 60 "$WINE" quenda-vox.exe 2>alone.err; code=$?
  [ "$code" = 2 ] || fail "the program alone exited with $code, expected 2: $(cat alone.err)"
  no_data=$(tr -d "\r" <alone.err)
  [ "$(wc -l <alone.err)" = 1 ] && grep -q "^quenda-vox: no data folder: " <<<"$no_data" ||
    fail "the program alone said: $no_data"
  explorer_box "the program alone" quenda-vox.exe 2 "${no_data#quenda-vox: }"
  no_box "the program alone" quenda-vox.exe 2 "$no_data"
  cd "$GAMEDIR"
  # A damaged save (too short), which the game sets aside.
  head -c 50 /dev/zero >Data_b/savedata.sav
  # As a double-click starts it, for as long as the test plays.
  "$WINE" "$EXPLORER" game.txt quenda-vox.exe 600 & pid=$!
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
  # What the game said, in the log beside the save as it said it.
  log=Data_b/quenda-vox.log
  grep -q "^quenda-vox: the save file .*savedata\.sav is damaged" "$log" ||
    fail "the log does not say the save was set aside: $(cat "$log" 2>&1)"
  [ "$(grep -c $'"'"'\r$'"'"' "$log")" = "$(wc -l <"$log")" ] || fail "the log'"'"'s lines do not end in CR LF"
  cp "$log" log-before-second.txt
  echo "wine-window: the log beside the save: $(head -n 1 "$log" | tr -d "\r")"
  timeout 60 "$WINE" quenda-vox.exe 2>second.err; second=$?
  [ "$second" = 255 ] || fail "a second copy exited with $second, expected 255 (-1)"
  kill -0 $pid || fail "the first copy died"
  explorer_box "a second copy" quenda-vox.exe -1 \
    "another copy of QUENDA${nb}VOX is already running"
  kill -0 $pid || fail "the first copy died"
  cmp -s "$log" log-before-second.txt || fail "a second copy changed the log: $(cat "$log")"
  xdotool mousemove --window "$id" 200 200
  sleep 0.5
  press Down; press Down; press Down  # EXIT GAME
  press z
  wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not quit"; }
  wait $pid || fail "the probe failed: $(cat game.txt)"
  # The game'"'"'s window is gone: a window made later may get its X id.
  id=""
  tr -d "\r" <game.txt >game-lf.txt
  grep -qx "no box" game-lf.txt && grep -qx "exit code 0" game-lf.txt ||
    fail "the game ended so: $(cat game-lf.txt)"
  size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
  [ "$size" = 96 ] || fail "save file size is $size, expected 96"
  cmp -s "$log" log-before-second.txt || fail "the log changed at the end: $(cat "$log")"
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
  explorer_box "a wrong window scale" "quenda-vox.exe --window-scale 5" 2 \
    "window scale '"'"'5'"'"' is not 1, 2 or 3; usage: quenda${nb}vox [--data DIR] [--window-scale N] [--fullscreen] [--replay FILE] [--verify FILE] [--help] [--version]" \
    "$BOXSHOT"
  echo "wine-window: window, no console window, title, the log, single copy, EXIT GAME, console output and the boxes of a run that cannot start passed"
' 2>"$log" || {
  status=$?
  tail -n 30 "$log" >&2
  # A game or a box left running by the failed check ends with its server.
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  exit $status
}
