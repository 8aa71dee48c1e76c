# Helpers for the real-window tests: run the game in a private copy of the
# data folder under Xvfb and find its window.
set -u

# setup_game <exe> <data dir>: makes $WORK with Data_b and a runtime dir.
setup_game() {
  WORK=$(mktemp -d)
  cp -r "$2" "$WORK/Data_b"
  rm -f "$WORK/Data_b/savedata.sav"
  mkdir -p "$WORK/run"
  chmod 700 "$WORK/run"
  export XDG_RUNTIME_DIR="$WORK/run" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  trap 'rm -rf "$WORK"' EXIT
}

# wait_window <title>: prints the window id, or fails after 20 s.
wait_window() {
  for _ in $(seq 1 200); do
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
