#!/usr/bin/env bash
# Builds the game's third-party libraries for 64-bit Windows as static
# libraries, from Debian's own source packages:
#
#   scripts/build-windows-deps.sh [build folder, default build-win64]
#
# zlib, libpng, libogg, libvorbis (with vorbisfile and vorbisenc) and SDL2 are
# fetched with `apt-get source` (a deb-src entry for Debian's archive is added
# when missing), and GoogleTest is built from the sources that Debian's
# libgtest-dev ships in /usr/src/googletest. Everything is compiled with the
# MinGW-w64 toolchain of cmake/x86_64-w64-mingw32.cmake and installed into
# <build>/third-party/prefix. A stamp naming the source versions keeps a
# second run from building again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win64}
mkdir -p "$build"
build=$(cd "$build" && pwd)
tp=$build/third-party
prefix=$tp/prefix
jobs=${QUENDA_JOBS:-$(nproc)}
toolchain=$root/cmake/x86_64-w64-mingw32.cmake
sources=(zlib libpng1.6 libogg libvorbis libsdl2)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# The source packages' versions decide whether the prefix is up to date.
versions() {
  for s in "${sources[@]}"; do
    apt-cache showsrc "$s" 2>/dev/null | awk '/^Version:/ {print $2; exit}'
  done
  dpkg-query -W -f '${Version}\n' libgtest-dev
  sha1sum "$0" "$toolchain" | cut -d' ' -f1
}

# deb-src lines for the suites the machine already uses.
add_deb_src() {
  if apt-cache showsrc zlib 2>/dev/null | grep -q '^Version:'; then return; fi
  local list=/etc/apt/sources.list.d/quenda-deb-src.sources
  echo "build-windows-deps: adding the deb-src entry $list"
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  "${sudo_cmd[@]}" tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
}

add_deb_src
stamp=$prefix/.built
wanted=$(versions)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "build-windows-deps: $prefix is up to date"
  exit 0
fi

start=$SECONDS
rm -rf "$tp"
mkdir -p "$tp/src" "$prefix/include" "$prefix/lib"
cd "$tp/src"
# As root, apt downloads as its own user; a folder it can write avoids the
# warning about an unsandboxed download.
chmod 777 "$tp/src"
apt-get source -q "${sources[@]}" >"$tp/apt-source.log" 2>&1 || {
  cat "$tp/apt-source.log" >&2
  exit 1
}
src() { find "$tp/src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

configure() {  # name, source folder, CMake options...
  local name=$1 dir=$2
  shift 2
  cmake -S "$dir" -B "$tp/build/$name" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQUENDA_THIRD_PARTY="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$tp/$name.log" 2>&1 &&
    cmake --build "$tp/build/$name" -j "$jobs" >>"$tp/$name.log" 2>&1 &&
    cmake --install "$tp/build/$name" >>"$tp/$name.log" 2>&1
}
step() {  # name, command...
  local name=$1
  shift
  local t=$SECONDS
  if ! "$@"; then
    echo "build-windows-deps: $name failed; the end of $tp/$name.log:" >&2
    tail -n 40 "$tp/$name.log" >&2
    exit 1
  fi
  echo "build-windows-deps: $name built in $((SECONDS - t))s"
}

# Each C file compiled in the background; every job is waited for by its
# process id, and one that failed fails the whole.
compile_all() {  # object folder, C files...
  local obj=$1 pid failed=0
  local -a pids=()
  shift
  cd "$obj" || return 1
  for f in "$@"; do
    x86_64-w64-mingw32-gcc-posix -O2 -c "$f" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  if [ "$failed" -ne 0 ]; then
    echo "build-windows-deps: $failed of ${#pids[@]} files failed to compile"
    return 1
  fi
}

# Debian's zlib source has no Windows makefile; the library is its C files.
zlib() {
  local dir obj=$tp/build/zlib
  dir=$(src zlib)
  mkdir -p "$obj"
  (compile_all "$obj" "$dir"/*.c) >"$tp/zlib.log" 2>&1 &&
    rm -f "$prefix/lib/libz.a" &&
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$obj"/*.o &&
    cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
}

step zlib zlib
step libpng configure libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
step libogg configure libogg "$(src libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
step libvorbis configure libvorbis "$(src libvorbis)" -DBUILD_TESTING=OFF
step sdl2 configure sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON
step googletest configure googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

echo "$wanted" >"$stamp"
echo "build-windows-deps: all built into $prefix in $((SECONDS - start))s"
