#!/usr/bin/env bash
# By hand, not in CTest: the single-copy lock under full CPU load. For each
# way of meddling with the folder of the save (the old lock file's name
# removed, a link, a FIFO, a file nobody can open or another user's file put
# there; nothing at all), copies of the real program are started at once
# beside a running one, and again with none running; a round fails when more
# than one copy of one save plays at a time. Another user's file at that name
# must stop no one: the lone copy plays.
#
#   tests/soak/lock_stress.sh build/quenda-vox build/Data_b [rounds] [copies]
set -uo pipefail
exe=$(realpath "$1") data=$(realpath "$2") rounds=${3:-50} copies=${4:-4}
work=$(mktemp -d)
chmod 755 "$work"
load=()
for _ in $(seq "$(nproc)"); do yes >/dev/null & load+=($!); done
trap 'kill "${load[@]}" 2>/dev/null; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$work/xdg
folder=$XDG_DATA_HOME/quenda-vox
lock=$folder/quenda-vox.lock

# plays <seconds>: starts one copy; its pid in $!.
plays() { timeout "$1" "$exe" --data "$data" 2>>"$work/err.txt" & }

meddle() {
  rm -rf "$lock"
  case $1 in
    removed) ;;
    link) ln -s "$work/nowhere" "$lock" ;;
    fifo) mkfifo "$lock" ;;
    unopenable) : >"$lock"; chmod 000 "$lock" ;;
    others) : >"$lock"; chown 65534:65534 "$lock"; chmod 600 "$lock" ;;
  esac
}

failures=0 runs=0
for round in $(seq "$rounds"); do
  for how in removed link fifo unopenable others; do
    rm -rf "$XDG_DATA_HOME"
    mkdir -p "$folder"
    # Before any copy runs: of several started at once, one plays.
    meddle "$how"
    pids=()
    for _ in $(seq "$copies"); do plays 3; pids+=($!); done
    playing=0
    for p in "${pids[@]}"; do wait "$p"; [ $? = 124 ] && playing=$((playing + 1)); done
    runs=$((runs + 1))
    [ "$playing" = 1 ] || { failures=$((failures + 1)); echo "round $round ($how, at once): $playing copies played"; }
    # Beside a running copy, meddled with while it runs: none more plays.
    rm -rf "$lock"
    plays 6; first=$!
    sleep 1.5
    meddle "$how"
    pids=()
    for _ in $(seq "$copies"); do plays 2; pids+=($!); done
    playing=0
    for p in "${pids[@]}"; do wait "$p"; [ $? = 124 ] && playing=$((playing + 1)); done
    wait "$first"; rc=$?
    runs=$((runs + 1))
    [ "$rc" = 124 ] && [ "$playing" = 0 ] ||
      { failures=$((failures + 1)); echo "round $round ($how, beside one): first $rc, $playing more played"; }
  done
done
echo "lock stress: $runs runs, $failures failed, load average $(cut -d' ' -f1 /proc/loadavg)"
grep -v "already running" "$work/err.txt" | sort | uniq -c | head
[ "$failures" = 0 ]
