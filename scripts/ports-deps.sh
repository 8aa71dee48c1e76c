#!/usr/bin/env bash
# Installs, when missing, the Debian packages that the ports need: the
# MinGW-w64 and aarch64-linux-gnu cross compilers, Wine and qemu-user to run
# what they build, the arm64 development packages (multiarch; the arm64
# architecture is added to dpkg), and the tools of the Wine window test and the
# Windows zip. Run as root (or with sudo available).
set -euo pipefail
host=(mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu
      qemu-user wine wine64 dpkg-dev cmake ninja-build pkg-config zip unzip imagemagick xvfb xauth
      xdotool libgtest-dev)
arm64=(libsdl2-dev libpng-dev zlib1g-dev libvorbis-dev libogg-dev libgtest-dev libgmock-dev
       libbenchmark-dev)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "ports-deps: adding the arm64 architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
# (With arm64 added, a package installed for both architectures must be
# asked for by its architecture.)
installed() { dpkg -s "$1" >/dev/null 2>&1 || dpkg -s "$1:$(dpkg --print-architecture)" >/dev/null 2>&1; }
missing=()
for p in "${host[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${arm64[@]}"; do dpkg -s "$p:arm64" >/dev/null 2>&1 || missing+=("$p:arm64"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "ports-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
