#!/usr/bin/env bash
# The zip for Windows players, in one command:
#
#   scripts/package-windows.sh [build folder, default build-win64]
#
# Builds the static third-party libraries (when not built yet) and
# quenda-vox.exe with the MinGW-w64 toolchain, then packs the .exe, the
# generated data folder, HOW-TO-PLAY.txt and the licence notices of the
# third-party code inside the .exe (third-party-licenses\) into
# <build>/quenda-vox-windows.zip, under one folder quenda-vox/. Fails when
# the .exe is not a windowed (GUI subsystem) program, lacks its icon, its
# version information or its application manifest (aware of the desktop's
# scale, the supported Windows versions: scripts/check_windows_manifest.py),
# or a notice is missing from the zip. Needs the packages that
# scripts/ports-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win64}
fail() {
  echo "package-windows: FAIL: $*" >&2
  exit 1
}
scripts/build-windows-deps.sh "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUENDA_BENCH=OFF >/dev/null
cmake --build "$build" --target quenda-vox game_data
build=$(cd "$build" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# ---- the program: windowed, with its icon and version information ----
exe=$build/quenda-vox.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -Eq '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$headers" ||
  fail "quenda-vox.exe is not a windowed program: $(grep '^Subsystem' <<<"$headers")"
# The resource directory's first level names the types: 3 an icon picture,
# 14 an icon (its pictures' directory), 16 version information; the next
# line counts the resources of the type.
resources() {  # type: how many resources of the type the .exe holds
  awk -v id="$(printf '0x%06x' "$1")" '
    /^[0-9a-f]+   Entry: ID: / {found = ($4 == id ",")}
    found && /Name Table:/ {sub(/.*IDs: /, ""); print; exit}' <<<"$headers"
}
pictures=$(resources 3)
[ "${pictures:-0}" -ge 1 ] && [ "$(resources 14)" = 1 ] ||
  fail "quenda-vox.exe has no icon (icon pictures: ${pictures:-none})"
[ "$(resources 16)" = 1 ] || fail "quenda-vox.exe has no version information"
strings -el "$exe" | grep -A1 -x ProductVersion | tail -n 1 | grep -qx "$version" ||
  fail "the version information does not say $version"
echo "package-windows: quenda-vox.exe is a windowed program with an icon of $pictures" \
  "pictures and version information $version"
# Its application manifest: aware of the desktop's scale, the Windows
# versions it is made for.
manifest=$(python3 scripts/check_windows_manifest.py "$exe" 2>&1) || fail "$manifest"
echo "package-windows: the manifest: ${manifest#*.exe: }"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/quenda-vox
mkdir "$top"
cp "$exe" "$top/"
x86_64-w64-mingw32-strip "$top/quenda-vox.exe"
# Only the data: nothing a run of the game from the build folder wrote there
# (its save, damaged saves set aside, its lock, its replays). The same
# folders as the Debian package's (packaging/CMakeLists.txt).
mkdir "$top/Data_b"
for part in graphics bgm se map; do cp -r "$build/Data_b/$part" "$top/Data_b/"; done
# Windows line ends, for Notepad.
crlf() { sed 's/\r*$/\r/' "$@"; }
crlf tools/windows/HOW-TO-PLAY.txt >"$top/HOW-TO-PLAY.txt"

# ---- the third-party notices ----
# Every third-party library linked into the .exe, with the licence file of
# its own sources and its Debian source package's copyright file (each part
# of the sources with its holders and licence): the libraries that
# scripts/build-windows-deps.sh builds from the sources it unpacks, and the
# toolchain's runtime libraries that the static link takes in, from the
# installed packages' copyright files. The licences that those files leave
# to /usr/share/common-licenses go beside them.
notices=$top/third-party-licenses
mkdir "$notices"
src=$build/third-party/src
entries=()
library() {  # file name, title, source folder pattern, the sources' licence files...
  local name=$1 title=$2 dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$3" | head -n 1)
  shift 3
  [ -n "$dir" ] && [ -f "$dir/debian/copyright" ] || fail "no sources of $title in $src"
  local package
  package="$(dpkg-parsechangelog -l "$dir/debian/changelog" -S Source)"
  package+=" $(dpkg-parsechangelog -l "$dir/debian/changelog" -S Version)"
  {
    echo "$title, linked into quenda-vox.exe, built from Debian's source package $package."
    for f in "$@"; do
      [ -f "$dir/$f" ] || fail "$title has no $f"
      printf '\n==== %s (from its sources) ====\n\n' "$f"
      cat "$dir/$f"
    done
    printf '\n==== debian/copyright (every part of the sources and its licence) ====\n\n'
    cat "$dir/debian/copyright"
  } | crlf >"$notices/$name.txt"
  entries+=("$name.txt" "$title: Debian's source package $package")
}
runtime() {  # file name, title, Debian package
  local name=$1 title=$2 package=$3
  [ -f "/usr/share/doc/$package/copyright" ] || fail "no copyright file of $package"
  {
    echo "$title, linked into quenda-vox.exe by the MinGW-w64 toolchain, from Debian's" \
      "package $package $(dpkg-query -W -f '${Version}' "$package")."
    printf '\n==== the package'"'"'s copyright file ====\n\n'
    cat "/usr/share/doc/$package/copyright"
  } | crlf >"$notices/$name.txt"
  entries+=("$name.txt" "$title: Debian's package $package $(dpkg-query -W -f '${Version}' "$package")")
}
library SDL2 "SDL2 (window, input, sound output)" 'libsdl2-*' LICENSE.txt
library libpng "libpng (PNG pictures)" 'libpng1.6-*' LICENSE
library zlib "zlib (compression, for libpng)" 'zlib-*' LICENSE
library libogg "libogg (Ogg streams)" 'libogg-*' COPYING
library libvorbis "libvorbis and libvorbisfile (Vorbis sound)" 'libvorbis-*' COPYING
runtime mingw-w64-runtime "The MinGW-w64 C runtime (start-up code, C library additions) and winpthreads (threads)" \
  mingw-w64-x86-64-dev
runtime gcc-runtime "GCC's libgcc and libstdc++ (the C++ library)" g++-mingw-w64-x86-64-posix
# The full texts named as /usr/share/common-licenses/<name> (some cover only
# files of the sources that the program does not contain: build scripts,
# Debian's packaging, code for other systems).
mapfile -t named < <(cat "$notices"/*.txt | tr -d '\r' |
  grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' | sed 's|.*/||' | sort -u)
texts=()
for n in "${named[@]}"; do
  [ -f "/usr/share/common-licenses/$n" ] || fail "no licence text /usr/share/common-licenses/$n"
  crlf "/usr/share/common-licenses/$n" >"$notices/$n.txt"
  texts+=("$n.txt")
done
{
  echo "QUENDA-VOX $version for 64-bit Windows"
  echo
  echo "quenda-vox.exe, its Data_b folder and HOW-TO-PLAY.txt: Copyright 2026 The"
  echo "QUENDA-VOX developers, all rights reserved."
  echo
  echo "quenda-vox.exe contains the following third-party code, each under its own"
  echo "licence, whose notices are given in this folder:"
  echo
  for ((i = 0; i < ${#entries[@]}; i += 2)); do
    echo "  ${entries[i]}"
    echo "${entries[i + 1]}" | fold -s -w 72 | sed 's/^/      /'
  done
  echo
  echo "Those files refer to licence texts that Debian keeps in"
  echo "/usr/share/common-licenses/; they are here as:"
  echo
  echo "${texts[*]}" | fold -s -w 76 | sed 's/^/  /'
} | sed 's/ *$//' | crlf >"$notices/README.txt"

zip="$build/quenda-vox-windows.zip"
rm -f "$zip"
(cd "$stage" && zip -q -r -X "$zip" quenda-vox)
# The notices as the zip holds them.
listed=$(unzip -Z1 "$zip")
for f in README.txt SDL2.txt libpng.txt zlib.txt libogg.txt libvorbis.txt mingw-w64-runtime.txt \
  gcc-runtime.txt "${texts[@]}"; do
  grep -qx "quenda-vox/third-party-licenses/$f" <<<"$listed" || fail "the zip has no notice $f"
done
echo "package-windows: $zip ($(stat -c %s "$zip") bytes)," \
  "$(grep -c '^quenda-vox/third-party-licenses/.' <<<"$listed") notice files"
unzip -l "$zip" | tail -n 1
