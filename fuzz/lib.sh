# Shared by scripts/fuzz.sh and scripts/fuzz-smoke.sh (sourced from the
# repository's top folder, with $build set).

# Configures build-fuzz with clang when it is not configured for fuzzing yet,
# then builds the given targets and the seed writer (game_data comes with
# them). Only what the fuzz targets need is built: not the game's own
# executable, tests or benchmark. Builds are serialized on a lock, so several
# fuzz.sh may start at once.
fuzz_build() {
  scripts/deps.sh
  mkdir -p "$build"
  (
    flock 9
    if ! grep -qs '^QUENDA_FUZZ:BOOL=ON' "$build/CMakeCache.txt" || [ ! -f "$build/build.ninja" ]; then
      CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUENDA_FUZZ=ON -DQUENDA_TESTS=OFF \
        -DQUENDA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" --target "$@" quenda-fuzz-seeds
  ) 9>"$build/.fuzz-build.lock"
}

# Writes the seeds of $target afresh into $build/fuzz-seeds/$target from the
# generated data (the folder is replaced whole, so that runs of other targets
# going on at the same time are not disturbed).
fuzz_seeds() {
  local tmp
  tmp=$(mktemp -d "$build/.fuzz-seeds.XXXXXX")
  "$build/fuzz/quenda-fuzz-seeds" "$build/Data_b" "$tmp"
  # The replay reader starts from the golden replays.
  if [ "$target" = replay ]; then
    mkdir -p "$tmp/replay"
    cp tests/golden/*.qvr "$tmp/replay/"
  fi
  mkdir -p "$build/fuzz-seeds"
  rm -rf "$build/fuzz-seeds/$target"
  mv "$tmp/$target" "$build/fuzz-seeds/$target"
  if [ -f "$tmp/dict/$target.dict" ]; then
    mv "$tmp/dict/$target.dict" "$build/fuzz-seeds/$target.dict"
  fi
  rm -rf "$tmp"
}

# Sanitizer settings: leaks detected (but for those of fuzz/lsan.supp, which
# are not the game's), any undefined behaviour fatal with a stack trace.
fuzz_env() {
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
}

# libFuzzer flags of a target: the longest input, how long one input may run
# before it counts as a hang (seconds; generous, so that a loaded machine does
# not report a slow input as one), and the dictionary the seed writer made.
fuzz_flags() {
  local max_len timeout
  case $1 in
    save) max_len=128 timeout=5 ;;
    maplist) max_len=4096 timeout=10 ;;
    layer) max_len=4096 timeout=10 ;;
    png) max_len=16384 timeout=10 ;;
    ogg) max_len=12288 timeout=20 ;;
    game) max_len=6144 timeout=30 ;;
    replay) max_len=8192 timeout=5 ;;
  esac
  echo "-max_len=$max_len -timeout=$timeout -detect_leaks=1 -rss_limit_mb=2560"
  if [ -f "$build/fuzz-seeds/$1.dict" ]; then
    echo "-dict=$build/fuzz-seeds/$1.dict"
  fi
}

# The log of a run without the game's own complaints about the files it is
# given ("cannot load ...", "the save file ... is damaged"), which the
# targets provoke thousands of times a second.
fuzz_quiet() {
  grep --line-buffered -v -E '^(quenda-vox: (cannot load|the save file)|map list .* names no start point)' || true
}
