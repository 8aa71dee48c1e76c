#!/usr/bin/env bash
# Renders the moments of the tour of the whole game (the golden pictures'
# moments) into one contact sheet: scripts/gallery.sh [OUTPUT.png], by default
# build/gallery.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/gallery.png}")
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quenda-gallery
build/tests/quenda-gallery "$out"
