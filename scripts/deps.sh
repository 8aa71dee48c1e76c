#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need, when
# some are missing. Run as root (or with sudo available). Other scripts may
# run it with DEPS_EXTRA naming the packages they need besides.
set -euo pipefail
packages=(cmake ninja-build g++ clang clang-format pkg-config libsdl2-dev libpng-dev zlib1g-dev libvorbis-dev
          libogg-dev libgtest-dev libgmock-dev libbenchmark-dev libx11-dev xvfb xauth xdotool
          x11-utils openbox python3 ${DEPS_EXTRA:-})
# Installed for this machine's own architecture (another one may be there
# as well, which makes "dpkg -s NAME" fail as ambiguous).
arch=$(dpkg --print-architecture)
installed() {
  dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
    grep -Eqx "installed ($arch|all)"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
