#!/usr/bin/env bash
# Runs one libFuzzer target under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer:
#
#   scripts/fuzz.sh <target> <seconds> [extra libFuzzer arguments]
#
# Targets: save maplist layer png ogg game replay (see fuzz/README.md). Configures
# and builds build-fuzz with clang when needed (only what the target needs),
# writes the seeds from the generated data, and fuzzes with
#   build-fuzz/fuzz-corpus/<target>/   the corpus, kept and grown between runs
#   build-fuzz/fuzz-seeds/<target>/    the seeds, written afresh every run
#   fuzz/regressions/<target>/         inputs that once failed (read only)
# Crashing, leaking and hanging inputs go to build-fuzz/fuzz-artifacts/<target>/
# and the whole log to build-fuzz/fuzz-logs/<target>.log. Exits non-zero on any
# crash, leak or timeout. Set QUENDA_FUZZ_NO_BUILD=1 to skip the build step
# (scripts/fuzz-smoke.sh builds once for all targets).
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(save maplist layer png ogg game replay)
usage() {
  echo "usage: $0 <${targets[*]// /|}> <seconds> [libFuzzer arguments...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
target=$1
seconds=$2
shift 2
[[ " ${targets[*]} " == *" $target "* ]] || usage
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

build=$PWD/build-fuzz  # absolute: the targets change their working folder
source fuzz/lib.sh

if [ "${QUENDA_FUZZ_NO_BUILD:-0}" != 1 ]; then
  fuzz_build "quenda-fuzz-$target"
fi
fuzz_seeds

corpus=$build/fuzz-corpus/$target
artifacts=$build/fuzz-artifacts/$target
log=$build/fuzz-logs/$target.log
mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
dirs=("$corpus" "$build/fuzz-seeds/$target")
[ -d "fuzz/regressions/$target" ] && dirs+=("$PWD/fuzz/regressions/$target")

echo "fuzz: $target for ${seconds}s (log: $log)"
fuzz_env
set +e
"$build/fuzz/quenda-fuzz-$target" $(fuzz_flags "$target") -max_total_time="$seconds" \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "${dirs[@]}" 2>&1 |
  fuzz_quiet >"$log"
status=${PIPESTATUS[0]}
set -e

# The last status line (execs, cov, ft, corpus, exec/s) and the final figures.
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "fuzz: $target FAILED (exit $status); the end of its log:" >&2
  tail -n 60 "$log" >&2
  echo "fuzz: failing inputs are in $artifacts/" >&2
  exit "$status"
fi
echo "fuzz: $target passed; corpus $(find "$corpus" -type f | wc -l) inputs"
