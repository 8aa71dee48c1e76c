#!/usr/bin/env bash
# The sound through SDL to a real audio driver: SDL's disk driver, which
# writes what the game sends it into a file (raw 32-bit float stereo at
# 44100 Hz, the format the game opens its device with).
# 1. The real game in a real window: the title music is heard from the moment
#    it starts until the window closes, at the level of the piece at the
#    default music volume of 80 percent (kit volume 204), and it is the title
#    piece itself.
# 2. The platform layer alone, in a window of its own: an effect played at
#    volumes 255, 127, 200 and 64 comes out at the levels of the volume law,
#    50 log10(v / 255) dB, within 1 dB.
# 3. The real game over about 30 s of the title (cursor moves), a stage with
#    jumps and pounces over its music, the pause menu and the title again:
#    not one sample reaches full scale. With QUENDA_KEEP_SESSION=<file> the
#    recording of that session is kept there.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1 data=$2 wmclose=$3 xpixel=$4
probe=${QUENDA_AUDIO_PROBE:-$(dirname "$wmclose")/quenda-audio-probe}
[ -x "$probe" ] || fail "no audio probe at $probe"
setup_game "$exe" "$data"
export EXE=$exe XPIXEL=$xpixel WMCLOSE=$wmclose GAMEDIR=$WORK PROBE=$probe
export SDL_AUDIODRIVER=disk
timeout 170 xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash -c '
  source "'"$here"'/lib.sh"
  cd "$GAMEDIR"
  export SDL_DISKAUDIOFILE="$GAMEDIR/title.raw"
  "$EXE" & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  wait_for 30 logo_shown || fail "the title did not appear"
  sleep 3                       # the title music plays
  "$WMCLOSE" "$id"
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not close"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  "$PROBE" music "$GAMEDIR/title.raw" Data_b/bgm/title.ogg 204 || fail "the title music"

  export SDL_DISKAUDIOFILE="$GAMEDIR/effect.raw"
  "$PROBE" effect Data_b/se/cursor.ogg || fail "the effect volumes"

  export SDL_DISKAUDIOFILE="$GAMEDIR/session.raw"
  "$EXE" & pid=$!
  id=$(wait_window QUENDA-VOX) || fail "no window appeared"
  xdotool windowfocus "$id"
  wait_for 30 logo_shown || fail "the title did not appear"
  sleep 3
  press Down; press Down; press Up; press Up
  sleep 1
  press z                       # START GAME
  wait_for 30 stage_shown || fail "no stage after START GAME"
  # READY, GO, then running right through the dots with jumps and pounces.
  xdotool keydown Right
  until=$((SECONDS + 18))
  while [ $SECONDS -lt $until ]; do
    press z 0.05; press x 0.05; press z 0.3; press x 0.05
  done
  xdotool keyup Right
  open_pause
  sleep 1
  press Down                    # EXIT TO TITLE
  press z
  wait_for 30 title_shown || fail "not back on the title"
  sleep 3
  "$WMCLOSE" "$id"
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || { kill $pid; fail "the game did not close"; }
  wait $pid; rc=$?
  [ "$rc" = 0 ] || fail "the game exited with $rc"
  [ -z "${QUENDA_KEEP_SESSION:-}" ] || cp "$GAMEDIR/session.raw" "$QUENDA_KEEP_SESSION"
  "$PROBE" peaks "$GAMEDIR/session.raw" || fail "the session"
  echo "audio test passed"
'
exit $?
