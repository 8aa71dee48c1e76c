#!/usr/bin/env bash
# Builds the game (and the platform tests) with clang in build-clang, any
# warning an error, then runs the platform tests of that build, so the
# renderer's span kernels are checked as clang compiles them too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CC=clang CXX=clang++
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDA_WERROR=ON \
  -DQUENDA_BENCH=OFF
cmake --build build-clang --target quenda-vox platform_tests
cd build-clang
tests/platform_tests
