#!/usr/bin/env bash
# For continuous integration: plants faults in the game sources of actors/,
# screens/, shell/, map/ and game/ that changed since the last full mutation run (the
# commit tests/MUTANTS.md names) and fails on a fault that no test catches
# unless tests/MUTANTS.md lists it with a reason.
#
#   scripts/mutants-ci.sh [budget in seconds, default 540]
#
# Costs nothing when none of those sources changed. Sized for two cores: one
# worker running two test shards, no coverage build; the survivors the file
# lists are not run again; faults on the changed lines go first, and the
# faults not reached within the budget are counted, not failed.
set -euo pipefail
cd "$(dirname "$0")/.."

budget=${1:-540}
known=tests/MUTANTS.md
commit=$(sed -n 's/^Last full run: `\([0-9a-f]\{7,40\}\)`.*/\1/p' "$known" | head -n 1)
if [ -z "$commit" ]; then
  echo "mutants-ci: $known names no commit of a full run" >&2
  exit 1
fi
if ! git cat-file -e "$commit^{commit}" 2>/dev/null; then
  echo "mutants-ci: the commit of the last full run, $commit, is not in this repository" >&2
  exit 1
fi
folders=(actors screens shell map game)
changed=$( (git diff --name-only "$commit" -- "${folders[@]}"
            git ls-files -o --exclude-standard -- "${folders[@]}") | grep -E '\.cpp$' || true)
if [ -z "$changed" ]; then
  echo "mutants-ci: no game source changed since $commit"
  exit 0
fi
echo "mutants-ci: changed since $commit:" $changed
exec python3 scripts/mutants.py --git "$commit" --jobs 1 --shards 2 --build-jobs 2 --no-coverage \
  --known "$known" --skip-known --budget "$budget"
