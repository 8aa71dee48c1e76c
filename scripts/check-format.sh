#!/usr/bin/env bash
# Fails, naming the files, when a source of the repository is not as
# clang-format (the repository's .clang-format, Debian 12's clang-format 14)
# writes it. Run `clang-format -i FILE...` to put a file right.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' '*.inc')
if ! out=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  # Only clang-format's own "file:line:column: error:" lines name files; the
  # quoted source lines under them do not.
  places=$(echo "$out" | grep -E '^[^ ][^:]*:[0-9]+:[0-9]+: (error|warning):' | cut -d: -f1,2 | sort -u -t: -k1,1)
  echo "$places" | sed 's/$/: not as clang-format writes it/'
  echo "check-format: $(echo "$places" | grep -c .) files to format" >&2
  exit 1
fi
echo "check-format: all ${#sources[@]} sources are formatted"
