#!/usr/bin/env bash
# Builds the game and its placeholder data, then starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target quenda-vox
cd build
exec ./quenda-vox
