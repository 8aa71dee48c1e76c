#!/usr/bin/env bash
# Rewrites the golden pictures in tests/game/golden/ from the game as it now
# draws. Only after an intended change of what the game shows; look at every
# rewritten picture (scripts/gallery.sh puts them side by side) and say in the
# commit why they changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target game_tests
QUENDA_REWRITE_GOLDENS=1 build/tests/game_tests --gtest_filter='GoldenPictures.*'
git status --short tests/game/golden
