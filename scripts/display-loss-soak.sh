#!/usr/bin/env bash
# Ends the X server under the starting game, many times, at moments spread
# from before its window appears to after it (while SDL makes the window's
# renderer), with every core kept busy: a lost display must end the game at
# any moment with its one line and exit code 0, its save file whole. Too slow
# for the test suite (a few seconds a run); run it by hand after a change to
# the window's start-up:
#
#   scripts/display-loss-soak.sh [-n RUNS] [-j JOBS] [-l] [EXE [DATA]]
#
# -n runs in all (default 200), -j runs at a time (default 4), -l keeps every
# core busy meanwhile (one `yes` a core). EXE and DATA default to
# build/quenda-vox and build/Data_b. Each run starts the game without a save
# file, on an X server of its own, and ends the server after a delay drawn
# from 0 to 1.5 s (under load the window appears after a quarter to half a
# second, and its renderer may take as long again). A run passes when the
# game exits with 0 and says one line of its own (Xlib may add lines of its
# own), having written a whole save (96 bytes) and said "saving and
# quitting", or, ended while its window was being made, having written
# nothing and said "quitting"; nothing set aside, no temporary left. A server
# ended before the game could connect to it is counted apart: the game then
# says it cannot open the display and exits with -1, as without one. Prints
# a line for each run that does not, a table of outcomes, and keeps the
# failed runs' folders (with a core file, where the system writes one, in
# their Data_b) under the folder it names. Exit code 1 when a run failed.
set -u
runs=200 jobs=4 load=0
while getopts "n:j:l" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) load=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$root/build/quenda-vox}")
data=$(realpath "${2:-$root/build/Data_b}")
out=$(mktemp -d /tmp/display-loss-soak.XXXXXX)
loaders=()
trap 'kill "${loaders[@]}" 2>/dev/null' EXIT
if [ "$load" = 1 ]; then
  for _ in $(seq 1 "$(nproc)"); do
    yes >/dev/null & loaders+=($!)
  done
fi

# one_run <n>: prints "<n> <delay ms> <outcome>".
one_run() {
  local n=$1 dir="$out/run-$1" delay xpid pid rc outcome lines line size
  mkdir -p "$dir/run"
  chmod 700 "$dir/run"
  cp -r "$data" "$dir/Data_b"
  rm -f "$dir/Data_b/savedata.sav"
  cd "$dir" || return
  ulimit -c unlimited
  delay=$(( (RANDOM * 32768 + RANDOM) % 1500 ))
  exec 3> >(cat > display.txt)
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 2>/dev/null & xpid=$!
  exec 3>&-
  for _ in $(seq 1 200); do [ -s display.txt ] && break; sleep 0.05; done
  DISPLAY=":$(head -n 1 display.txt)" XDG_RUNTIME_DIR="$dir/run" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy "$exe" 2>err.txt & pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill $xpid
  wait $xpid 2>/dev/null
  for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    kill -9 $pid
    wait $pid 2>/dev/null
    outcome=hung
  else
    wait $pid; rc=$?
    lines=$(grep -vc '^Xlib: ' err.txt)
    line=$(grep -v '^Xlib: ' err.txt)
    size=$(stat -c %s Data_b/savedata.sav 2>/dev/null || echo none)
    if [ "$rc" = 255 ] && [ "$lines" = 1 ] &&
       [ "${line#quenda-vox: cannot open the display}" != "$line" ]; then
      outcome="gone-before-connecting:$line"
    elif [ "$rc" != 0 ]; then
      outcome="exit-$rc"
    elif [ "$lines" != 1 ]; then
      outcome="exit-0-said-$lines-lines"
    elif [ -n "$(find Data_b -maxdepth 1 -name '*.bad' -o -maxdepth 1 -name '*.tmp*')" ]; then
      outcome="exit-0-files-left"
    elif [ "$size" = 96 ] && [ "${line%; saving and quitting}" != "$line" ]; then
      outcome="ok:saved:$line"
    elif [ "$size" = none ] && [ "${line%; quitting}" != "$line" ]; then
      outcome="ok:nothing-written:$line"
    else
      outcome="exit-0-save-$size"
    fi
    outcome=$(echo "$outcome" | sed 's/quenda-vox: //; s/ /_/g')
  fi
  echo "$n $delay $outcome"
  cd "$out" || return
  case $outcome in ok:*) rm -rf "$dir" ;; *) rm -rf "$dir/Data_b/graphics" "$dir/Data_b/bgm" ;; esac
}

echo "display-loss soak: $runs runs, $jobs at a time, load $load; results in $out" >&2
# Only the runs are waited for: the loaders never end by themselves.
pids=()
for n in $(seq 1 "$runs"); do
  one_run "$n" >>"$out/results.txt" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
wait "${pids[@]}"
grep -Ev ' (ok|gone-before-connecting):' "$out/results.txt" | sort -n
echo "outcomes:"
awk '{print $3}' "$out/results.txt" | sort | uniq -c | sort -rn
! grep -Eqv ' (ok|gone-before-connecting):' "$out/results.txt"
