#!/usr/bin/env bash
# A short run of every fuzz target, for continuous integration:
#
#   scripts/fuzz-smoke.sh [seconds per target, default 20]
#
# Builds build-fuzz once (only what the targets need), replays every kept
# regression input of every target (fuzz/regressions/<target>/; each must
# pass), then fuzzes each target for the given time with scripts/fuzz.sh.
# Fails on the first crash, leak or hang.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
targets=(save maplist layer png ogg game replay)
build=$PWD/build-fuzz  # absolute: the targets change their working folder
source fuzz/lib.sh

start=$SECONDS
fuzz_build quenda-fuzz
echo "fuzz-smoke: build took $((SECONDS - start))s"

start=$SECONDS
fuzz_env
for target in "${targets[@]}"; do
  inputs=()
  if [ -d "fuzz/regressions/$target" ]; then
    while IFS= read -r -d '' f; do inputs+=("$f"); done \
      < <(find "$PWD/fuzz/regressions/$target" -type f ! -name '*.md' -print0 | sort -z)
  fi
  [ ${#inputs[@]} -gt 0 ] || continue
  echo "fuzz-smoke: $target: replaying ${#inputs[@]} regression inputs"
  log=$build/fuzz-logs/$target.regressions.log
  mkdir -p "$(dirname "$log")"
  if ! "$build/fuzz/quenda-fuzz-$target" $(fuzz_flags "$target") "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz-smoke: $target: a regression input fails again; the end of $log:" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
done
echo "fuzz-smoke: regression inputs took $((SECONDS - start))s"

start=$SECONDS
for target in "${targets[@]}"; do
  QUENDA_FUZZ_NO_BUILD=1 scripts/fuzz.sh "$target" "$seconds"
done
echo "fuzz-smoke: fuzzing took $((SECONDS - start))s"
