#!/usr/bin/env bash
# The zip for Windows players, in one command:
#
#   scripts/package-windows.sh [build folder, default build-win64]
#
# Builds the static third-party libraries (when not built yet) and
# quenda-vox.exe with the MinGW-w64 toolchain, then packs the .exe, the
# generated data folder and HOW-TO-PLAY.txt into
# <build>/quenda-vox-windows.zip, under one folder quenda-vox/. Needs the
# packages that scripts/ports-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win64}
scripts/build-windows-deps.sh "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUENDA_BENCH=OFF >/dev/null
cmake --build "$build" --target quenda-vox game_data
build=$(cd "$build" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/quenda-vox"
cp "$build/quenda-vox.exe" "$stage/quenda-vox/"
x86_64-w64-mingw32-strip "$stage/quenda-vox/quenda-vox.exe"
cp -r "$build/Data_b" "$stage/quenda-vox/Data_b"
rm -f "$stage/quenda-vox/Data_b/.generated" "$stage/quenda-vox/Data_b/savedata.sav"
# Windows line ends, for Notepad.
sed 's/$/\r/' tools/windows/HOW-TO-PLAY.txt >"$stage/quenda-vox/HOW-TO-PLAY.txt"
zip="$build/quenda-vox-windows.zip"
rm -f "$zip"
(cd "$stage" && zip -q -r -X "$zip" quenda-vox)
echo "package-windows: $zip ($(stat -c %s "$zip") bytes)"
unzip -l "$zip" | tail -n 1
