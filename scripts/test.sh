#!/usr/bin/env bash
# Builds everything and runs every test (unit, headless scenarios and the
# real-window tests under Xvfb). With --sanitize, the same in a separate
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build
flags=(-DCMAKE_BUILD_TYPE=Release)  # as scripts/play.sh builds it
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  # Assertions on, optimised a little (the sanitized game runs the tests'
  # frames about three times as fast at -O1 as at -O0), with line tables
  # for the reports' stack traces.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DQUENDA_SANITIZE=ON -DQUENDA_BENCH=OFF
         "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1")
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
