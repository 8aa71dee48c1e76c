#!/usr/bin/env bash
# The game installed as a player installs it, for continuous integration (as
# root, on a fresh Debian 12 machine):
#   1. the desktop entry and the AppStream entry pass Debian's validators;
#   2. the Debian package is built in a clean folder and lintian finds no
#      error in it (its other findings are printed);
#   3. dpkg -i installs it, and a new user without privileges plays it from
#      the PATH under Xvfb (packaging/user_run.sh): title, OPTIONS, the 3x
#      window, quit, and the next start at 3x; the save must be in that
#      user's ~/.local/share/quenda-vox/ and nothing of the user's under /usr;
#   4. dpkg -r removes it, and /usr holds none of its files.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
start=$SECONDS

DEPS_EXTRA="lintian desktop-file-utils appstream dpkg-dev file passwd util-linux" scripts/deps.sh

work=$(mktemp -d)
user=quenda-ci-$$
cleanup() {
  dpkg -s quenda-vox >/dev/null 2>&1 && dpkg -r quenda-vox >/dev/null 2>&1
  id "$user" >/dev/null 2>&1 && userdel -r "$user" >/dev/null 2>&1
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
fail() {
  echo "ci-package: FAIL: $*" >&2
  exit 1
}

# ---- 1. the entries, as written ----
desktop-file-validate packaging/org.quendavox.QuendaVox.desktop
appstreamcli validate --no-net packaging/org.quendavox.QuendaVox.metainfo.xml

# ---- 2. the package, from a clean build folder ----
deb=$(scripts/package.sh "$work/build" | tail -n 1)
[ -f "$deb" ] || fail "no package was made"
echo "ci-package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | sed 's/^/ci-package: Depends: /'
echo "ci-package: lintian:"
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian finds errors in the package"
# The entries as the package ships them.
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/org.quendavox.QuendaVox.desktop"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/org.quendavox.QuendaVox.metainfo.xml"
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}')
[ ${#files[@]} -gt 50 ] || fail "the package holds only ${#files[@]} files"

# ---- 3. installed, and played by a new user ----
dpkg -i "$deb" >/dev/null
for f in "${files[@]}"; do [ -e "$f" ] || fail "$f was not installed"; done
useradd --create-home --shell /bin/bash "$user"
tools=$work/tools
mkdir -p "$tools"
cp tests/window/lib.sh packaging/user_run.sh "$tools/"
cc -O2 -o "$tools/x-pixel" tests/window/x_pixel.c -lX11
chmod 755 "$work" "$tools"
chmod 644 "$tools/lib.sh"
chmod 755 "$tools/user_run.sh" "$tools/x-pixel"
runuser -l "$user" -c "timeout 180 xvfb-run -a -s '-noreset -screen 0 1920x1200x24' bash '$tools/user_run.sh' '$tools'" ||
  fail "the user-level run failed"
home=$(getent passwd "$user" | cut -d: -f6)
echo "ci-package: the save: $(ls -l "$home/.local/share/quenda-vox/savedata.sav")"
written=$(find /usr -xdev -user "$user" 2>/dev/null | head -n 5)
[ -z "$written" ] || fail "the game wrote under /usr: $written"
[ -z "$(find /usr/share/quenda-vox -name 'savedata*')" ] || fail "a save file is under /usr/share/quenda-vox"

# ---- 4. removed ----
dpkg -r quenda-vox >/dev/null
for f in "${files[@]}"; do [ ! -e "$f" ] || fail "$f is still there after dpkg -r"; done
left=$(find /usr -xdev -name '*quenda*' 2>/dev/null | head -n 5)
[ -z "$left" ] || fail "left under /usr after dpkg -r: $left"
echo "ci-package: passed in $((SECONDS - start))s"
