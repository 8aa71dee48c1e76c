#!/usr/bin/env bash
# cmake --install of the build into a fresh prefix puts every file where the
# install layout says and nothing else (no save file or replays of portable
# runs), and the installed program, started from an empty folder, finds its
# data beside its bin/ folder and saves into $XDG_DATA_HOME/quenda-vox/.
# Usage: layout.sh <build folder> <cmake>
set -u
build=$1 cmake=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

expected=$work/expected
{
  echo bin/quenda-vox
  echo share/applications/org.quendavox.QuendaVox.desktop
  echo share/metainfo/org.quendavox.QuendaVox.metainfo.xml
  for n in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${n}x$n/apps/quenda-vox.png"; done
  echo share/man/man6/quenda-vox.6.gz
  echo share/doc/quenda-vox/copyright
  echo share/doc/quenda-vox/changelog.gz
  (cd "$build/Data_b" && find graphics se bgm map -type f) | sed 's|^|share/quenda-vox/Data_b/|'
} | sort >"$expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$expected" "$work/installed" || fail "the installed files differ from the layout"
[ -x "$prefix/bin/quenda-vox" ] || fail "the program is not executable"
gzip -t "$prefix/share/man/man6/quenda-vox.6.gz" || fail "the manual page is no gzip file"

# The installed program from an empty folder, without a window (the dummy
# video driver, asked for by name), ended like a closed window.
mkdir -p "$work/empty" "$work/user" "$work/run"
chmod 700 "$work/run"
cd "$work/empty" || fail "no empty folder"
XDG_DATA_HOME=$work/user XDG_RUNTIME_DIR=$work/run SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$prefix/bin/quenda-vox" 2>"$work/err" & pid=$!
sleep 2
kill -TERM "$pid"
wait "$pid"; rc=$?
[ "$rc" = 0 ] || fail "the installed game exited with $rc: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "the installed game said: $(cat "$work/err")"
[ "$(stat -c %s "$work/user/quenda-vox/savedata.sav" 2>/dev/null)" = 96 ] ||
  fail "no save in \$XDG_DATA_HOME/quenda-vox"
[ -z "$(find "$prefix" "$work/empty" -name 'savedata*')" ] || fail "a save was written beside the program"
echo "install layout test passed"
