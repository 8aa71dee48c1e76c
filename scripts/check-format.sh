#!/usr/bin/env bash
# Fails, naming the files, when a source of the repository is not as
# clang-format (the repository's .clang-format, Debian 12's clang-format 14)
# writes it. Run `clang-format -i FILE...` to put a file right.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' '*.inc')
if ! out=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  echo "$out" | grep -o '^[^:]*:[0-9]*' | sort -u -t: -k1,1 | sed 's/$/: not as clang-format writes it/'
  echo "check-format: $(echo "$out" | grep -o '^[^:]*' | sort -u | wc -l) files to format" >&2
  exit 1
fi
echo "check-format: all ${#sources[@]} sources are formatted"
