#!/usr/bin/env bash
# Rewrites the golden replays: plays the golden games again with their
# scripted input (tests/golden/golden_recorder.cpp), writes each recorded
# game and its .state file into tests/golden/, and commits them with the
# reason given. For when the game is meant to play differently (a rule, a
# map or the data changed) and the golden test says so:
#
#   scripts/rewrite-golden-replays.sh "<why the game plays differently now>"
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 \"<why the game plays differently now>\"" >&2
  exit 2
fi
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quenda-golden-recorder
build/tests/quenda-golden-recorder "$PWD/tests/golden"
git add tests/golden/*.qvr tests/golden/*.state
if git diff --cached --quiet -- tests/golden; then
  echo "rewrite-golden-replays: the golden replays are unchanged; nothing to commit"
  exit 0
fi
git commit -m "Golden replays rewritten: $1" -- tests/golden/*.qvr tests/golden/*.state
