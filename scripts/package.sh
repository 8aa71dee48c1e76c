#!/usr/bin/env bash
# Builds the Debian package of the game with Debian's own hardening flags:
#
#   scripts/package.sh [build folder, default build-package]
#
# Configures a Release build without tests and benchmarks, builds the game,
# its data, icons and manual page, and makes the package with CPack; its
# dependencies come from dpkg-shlibdeps. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not the preprocessor's flags.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# Debian keeps the programs of its games section in /usr/games (on every
# user's PATH); the game finds its data from there just the same.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDA_TESTS=OFF -DQUENDA_BENCH=OFF \
  -DCMAKE_INSTALL_BINDIR=games >&2
cmake --build "$build" --target quenda-vox install_files >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$(cd "$build" && pwd)"/*.deb
