#!/usr/bin/env bash
# The ports in continuous integration, after the native tests (it compares
# with the native build in build/, which scripts/test.sh leaves):
#
#   scripts/ci-ports.sh
#
# ARM64 Linux (build-arm64/, run under qemu-aarch64): the platform tests
# (every renderer level the processor has), the shell and map tests, whole
# headless games, the golden replays, --verify of a golden replay, the digest
# of a scripted game and BM_StageFrame.
# 64-bit Windows (build-win64/, run under Wine): the static third-party
# libraries (built once into the build folder), every headless test program
# with the golden replays, --verify of a golden replay, the digest, the zip,
# and the real window on Xvfb (the zip's own .exe).
# The golden replays' digests of all three builds are printed side by side,
# and the digests of the scripted game (screens, state and the save file's
# bytes) must be the same on all three. Every test that a port leaves out is
# named, with its reason, in one place, tests/PORTS.md: for each test
# program the report says how many tests the Linux build has, how many the
# port's build has and how many its run takes, and names each test left out
# with its reason (scripts/ports_left_out.py). A test missing on a port
# without a row there fails, and so does a row that names no test, and a
# test named there that the port's build has and that passes there, run
# alone. Each run prints the tests it skipped; a run of other tests than its
# filter selects fails. Both ports must run the exact-math sweep, whose
# digests are the same on every system and compiler that rounds as the game
# needs. Installs what it needs (scripts/ports-deps.sh). The steps' output
# goes to build/ci-ports.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
scripts/ports-deps.sh
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
export WINEDEBUG=-all WINEPREFIX=$root/build-win64/wine-prefix
wine=(/usr/lib/wine/wine64)
log=$root/build/ci-ports.log
: >"$log"
echo "ci-ports: $jobs cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
all=$SECONDS
timed() {  # label, command...: runs it (its output to $log) and says how long it took
  local label=$1 t=$SECONDS
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "ci-ports: $label FAILED" >&2
    exit 1
  fi
  echo "ci-ports: $label took $((SECONDS - t))s"
}

# The tests that each port must run: a filter that leaves one out fails.
required=(ExactMath.SweepDigestsAreThoseOfTheCorrectlyRoundedValues)
ran_required=$root/build/ci-ports-required.txt
: >"$ran_required"

# A test program's tests (Suite.Name), one a line.
test_names() {  # command...
  "$@" --gtest_list_tests | tr -d '\r' |
    awk '/^[^ ]+\.($|  #)/ {suite = $1} /^  [^ ]/ && suite != "" {print suite $1}'
}

# Which of the tests (names on stdin) a gtest filter selects, a line each:
# "1 name" or "0 name". Fails when one of the filter's patterns matches no
# test (a renamed or removed test, a typing error).
# shellcheck disable=SC2053 # the patterns are globs, as gtest's are
select_tests() {  # label, filter
  local label=$1 filter=$2 positive negative name pattern n
  local -a names patterns include exclude
  mapfile -t names
  positive=${filter%%-*}
  negative=
  [[ $filter == *-* ]] && negative=${filter#*-}
  IFS=: read -ra include <<<"${positive:-*}"
  IFS=: read -ra exclude <<<"$negative"
  patterns=("${include[@]}" "${exclude[@]}")
  for pattern in "${patterns[@]}"; do
    n=0
    for name in "${names[@]}"; do
      [[ $name == $pattern ]] && n=$((n + 1))
    done
    if [ "$n" -eq 0 ]; then
      echo "ci-ports: $label: the filter's pattern '$pattern' matches no test" >&2
      return 1
    fi
  done
  for name in "${names[@]}"; do
    local in=0
    for pattern in "${include[@]}"; do [[ $name == $pattern ]] && in=1 && break; done
    for pattern in "${exclude[@]}"; do [[ $name == $pattern ]] && in=0 && break; done
    echo "$in $name"
  done
}

# A test program under an emulator with a gtest filter. Prints how many tests
# passed and which were skipped; fails when a test fails, when the run is not
# the filter's tests (select_tests), or when none ran. The golden replays'
# lines go to <label>.golden.
run_tests() {  # label, filter, command...
  local label=$1 filter=$2 t=$SECONDS out selection ran wanted skipped
  shift 2
  out=$(mktemp)
  selection=$(test_names "$@" | select_tests "$label" "$filter") || exit 1
  wanted=$(grep -c '^1 ' <<<"$selection" || true)
  if [ "$wanted" -eq 0 ]; then
    echo "ci-ports: $label: the filter '$filter' selects no test" >&2
    exit 1
  fi
  for name in "${required[@]}"; do
    if grep -qx "0 $name" <<<"$selection"; then
      echo "ci-ports: $label: the filter leaves out $name, which every port runs" >&2
      exit 1
    fi
  done
  if ! "$@" --gtest_filter="$filter" >"$out" 2>&1; then
    grep -E '^\[  FAILED  \]|Failure|^unknown file' "$out" | head -n 40 >&2
    echo "ci-ports: $label FAILED" >&2
    exit 1
  fi
  tr -d '\r' <"$out" >"$out.lf"
  mv "$out.lf" "$out"
  ran=$(sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' "$out")
  if [ "${ran:-0}" -ne "$wanted" ]; then
    echo "ci-ports: $label: ${ran:-no} tests ran, the filter selects $wanted" >&2
    exit 1
  fi
  skipped=$(awk '/^\[  SKIPPED \] .*listed below:/ {list = 1; next}
                 list && /^\[  SKIPPED \] / {printf " %s", $4}' "$out")
  echo "ci-ports: $label: $(grep -E '^\[  PASSED  \]' "$out" | tail -n 1) in $((SECONDS - t))s" \
    "(skipped:${skipped:- none})"
  for name in "${required[@]}"; do
    grep -qx "\[       OK \] $name ([0-9]* ms)" "$out" && echo "$label $name" >>"$ran_required"
  done
  grep '^\[golden\]' "$out" >"$root/build/${label// /-}.golden" || true
  rm -f "$out"
}

# The tests a port's build has but leaves out (tests/PORTS.md), each run
# alone, all at once, each within a time limit: none may pass, or its row is
# stale and the test belongs in the port's run. (Run into files, not pipes,
# which a child process left waiting would hold open.)
alone_limit=60
named_do_not_pass() {  # label, file of test names, command...
  local label=$1 names=$2 dir name i=0 code bad=0
  local -a pids
  shift 2
  [ -s "$names" ] || return 0
  dir=$(mktemp -d)
  while read -r name; do
    i=$((i + 1))
    (code=0
     timeout -k 10 "$alone_limit" "$@" --gtest_filter="$name" >"$dir/$i.out" 2>&1 </dev/null &
     group=$!  # timeout leads a process group of its own
     { wait $group; } 2>/dev/null || code=$?  # (bash would say "Killed")
     # A child process the test left waiting (its parent ended by an alarm)
     # ends with it.
     kill -KILL -- "-$group" 2>/dev/null || true
     echo "$code" >"$dir/$i.code") &
    pids+=($!)
  done <"$names"
  wait "${pids[@]}"
  i=0
  while read -r name; do
    i=$((i + 1))
    code=$(cat "$dir/$i.code")
    if [ "$code" = 0 ] && tr -d '\r' <"$dir/$i.out" | grep -qx '\[  PASSED  \] 1 test\.'; then
      echo "ci-ports: $label: $name passes, run alone, yet tests/PORTS.md names it as left" \
        "out: remove its row, so that the run takes it" >&2
      bad=1
    elif [ "$code" = 124 ] || [ "$code" = 137 ]; then
      echo "ci-ports: $label: $name, run alone, does not end within ${alone_limit}s"
    else
      echo "ci-ports: $label: $name, run alone, fails (exit status $code)"
    fi
  done <"$names"
  rm -rf "$dir"
  [ "$bad" = 0 ] || exit 1
}

# The Linux build's tests of each test program, which every port is compared
# with (the tools' tests are built natively only).
programs=(platform shell map screens actors game golden tools)
for t in "${programs[@]}"; do
  test_names "build/tests/${t}_tests" >"build/ci-ports-linux-$t.txt"
done

# One test program of a port against the Linux build's and tests/PORTS.md:
# the report, then the run of every test but those named there and, at the
# same time, those the port's build has, each alone. Without a command: a
# program the port does not build, all of whose tests must be named.
port_tests() {  # port, program, command...
  local port=$1 program=$2 lists
  shift 2
  lists=$root/build/ci-ports-$port-$program
  if [ $# -gt 0 ]; then test_names "$@" >"$lists.built"; else : >"$lists.built"; fi
  python3 "$root/scripts/ports_left_out.py" "$port" "$program" \
    "$root/build/ci-ports-linux-$program.txt" "$lists.built" "$lists.filter" "$lists.alone" || exit 1
  [ $# -gt 0 ] || return 0
  named_do_not_pass "$port $program" "$lists.alone" "$@" &
  local alone=$!
  run_tests "$port $program" "$(cat "$lists.filter")" "$@"
  wait $alone || exit 1
}

# Every required test ran and passed on the port (labels "<port> ...").
check_required() {  # port
  local name
  for name in "${required[@]}"; do
    if ! grep -q "^$1 .* $name\$" "$ran_required"; then
      echo "ci-ports: $1 did not run $name" >&2
      exit 1
    fi
  done
  echo "ci-ports: $1 ran ${required[*]}"
}

# quenda-vox --verify of a golden replay: must say it verified.
verify() {  # label, command...
  local label=$1 out
  shift
  if ! out=$("$@" 2>&1 | tr -d '\r') || ! grep -q '^verified' <<<"$out"; then
    echo "$out" >&2
    echo "ci-ports: $label --verify FAILED" >&2
    exit 1
  fi
  echo "ci-ports: $label --verify: $(head -n 1 <<<"$out")"
}

golden=tests/golden/stage1_goal.qvr
run_tests "x86-64 golden" "Goldens/*" build/tests/golden_tests

# ---- ARM64 Linux ----
start=$SECONDS
timed "arm64 configure" cmake -S . -B build-arm64 -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
timed "arm64 build" cmake --build build-arm64 -j "$jobs" --target platform_tests shell_tests \
  map_tests screens_tests actors_tests game_tests golden_tests quenda-vox quenda-digest quenda-bench
arm=$root/build-arm64
cd "$arm"
# Every test program runs under qemu-user but for the tests tests/PORTS.md
# names for arm64 (FIFOs, SDL's joystick thread and child processes that wait
# there without end, kills timed for the native speed). Two programs at a
# time, in two rows of about the same length under qemu (screens, game and
# map; actors, shell and platform), so that two cores finish together.
(port_tests arm64 screens "${qemu[@]}" tests/screens_tests
 port_tests arm64 game "${qemu[@]}" tests/game_tests
 port_tests arm64 map "${qemu[@]}" tests/map_tests) &
p1=$!
(port_tests arm64 actors "${qemu[@]}" tests/actors_tests
 port_tests arm64 shell "${qemu[@]}" tests/shell_tests
 port_tests arm64 platform "${qemu[@]}" tests/platform_tests) &
p2=$!
wait $p1
wait $p2
port_tests arm64 tools
port_tests arm64 golden "${qemu[@]}" tests/golden_tests
check_required arm64
verify "arm64" "${qemu[@]}" ./quenda-vox --verify "$root/$golden" --data "$arm/Data_b"
echo "ci-ports: arm64 BM_StageFrame under qemu (a sanity check, not a speed):"
"${qemu[@]}" bench/quenda-bench --benchmark_filter='BM_StageFrame/level:[01]$' \
  --benchmark_min_time=0.2 2>/dev/null | grep BM_StageFrame
cd "$root"
echo "ci-ports: arm64 took $((SECONDS - start))s"

# ---- 64-bit Windows ----
start=$SECONDS
timed "win64 third-party libraries" env QUENDA_JOBS="$jobs" scripts/build-windows-deps.sh build-win64
timed "win64 configure" cmake -S . -B build-win64 -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUENDA_BENCH=OFF
timed "win64 build" cmake --build build-win64 -j "$jobs"
# The layers of the sources only the Windows build compiles, from what its
# compiler included.
timed "win64 layers" python3 scripts/check-layers.py --root "$root" build-win64
win=$root/build-win64
cd "$win"
echo "ci-ports: win64 quenda-vox.exe needs: $(x86_64-w64-mingw32-objdump -p quenda-vox.exe |
  awk '/DLL Name/ {print $3}' | sort | tr '\n' ' ')"
# A temporary file of another user (nobody), which the clean-up of killed
# writes must leave alone (SystemWindowsTest.AnotherUsersTemporaryStays):
# Wine gives a file the owner of its Unix file, and keeps no other.
other=$win/other-users-file/savedata.sav.tmp-abcdefgh
rm -rf "$(dirname "$other")"
mkdir -p "$(dirname "$other")"
: >"$other"
if [ "$(id -u)" -eq 0 ]; then chown nobody "$other"; else sudo chown nobody "$other"; fi
export QUENDA_OTHER_USERS_FILE="Z:$other"
# Every test program runs under Wine but for the tests tests/PORTS.md names
# for win64 (what only POSIX systems have), compiled out of its build; two
# at a time, as under qemu.
(for t in actors shell platform; do port_tests win64 "$t" "${wine[@]}" "tests/${t}_tests.exe"; done) &
p1=$!
(for t in screens game map golden; do port_tests win64 "$t" "${wine[@]}" "tests/${t}_tests.exe"; done) &
p2=$!
wait $p1
wait $p2
port_tests win64 tools
check_required win64
verify "win64" "${wine[@]}" quenda-vox.exe --verify "Z:$root/$golden" --data "Z:$win/Data_b"
cd "$root"
timed "win64 zip" scripts/package-windows.sh build-win64
echo "ci-ports: the zip: $(stat -c %s build-win64/quenda-vox-windows.zip) bytes"
timed "win64 window" scripts/wine-window.sh build-win64 build-win64/quenda-vox-windows.zip
echo "ci-ports: win64 took $((SECONDS - start))s"

# ---- the same game everywhere ----
# The golden replays (each build's test compared every sampled digest with
# the recording already): what each computed, side by side.
for f in build/x86-64-golden.golden build/arm64-golden.golden build/win64-golden.golden; do
  if [ ! -s "$f" ]; then
    echo "ci-ports: $f is empty: no golden replay printed its digests" >&2
    exit 1
  fi
done
echo "ci-ports: golden replays, last digest and running state hash (x86-64 | ARM64 | Windows):"
paste -d'|' build/x86-64-golden.golden build/arm64-golden.golden build/win64-golden.golden |
  awk -F'|' '{gsub(/,/, ""); split($1, a, " "); split($2, b, " "); split($3, c, " ");
              same = (a[9] == b[9] && a[9] == c[9] && a[11] == b[11] && a[11] == c[11]);
              printf "  %-11s %s %s | %s %s | %s %s  %s\n", a[2], a[9], a[11], b[9], b[11],
                     c[9], c[11], same ? "same" : "DIFFERENT"; if (!same) bad = 1}
       END {exit bad}'
# One data folder for all three (the generator's Ogg files differ a little
# between systems); "sound" is the mixed output, printed but not compared:
# libvorbis decodes in floating point, which each system's compiler and
# maths library round a little differently.
data=$root/build/Data_b
"$root/build/tests/quenda-digest" 600 "$data" >build/digest-x86_64.txt
"${qemu[@]}" build-arm64/tests/quenda-digest 600 "$data" >build-arm64/digest-arm64.txt
"${wine[@]}" build-win64/tests/quenda-digest.exe 600 "Z:$data" | tr -d '\r' >build-win64/digest-win64.txt
echo "ci-ports: digests of 600 scripted frames of stage 1 (x86-64, ARM64, Windows):"
paste build/digest-x86_64.txt build-arm64/digest-arm64.txt build-win64/digest-win64.txt |
  awk -F'\t' '{split($1, a, " "); split($2, b, " "); split($3, c, " ");
               v = a[2]; if (length(v) > 24) v = substr(v, 1, 24) "...";
               if (a[1] == "sound") verdict = "not compared: " b[2] " " c[2];
               else if (a[2] == b[2] && a[2] == c[2]) verdict = "same on all three";
               else verdict = "DIFFERENT: " b[2] " " c[2];
               printf "  %-7s %-27s %s\n", a[1], v, verdict}'
for key in screen state save; do
  x=$(grep "^$key " build/digest-x86_64.txt)
  if [ "$x" != "$(grep "^$key " build-arm64/digest-arm64.txt)" ] ||
     [ "$x" != "$(grep "^$key " build-win64/digest-win64.txt)" ]; then
    echo "ci-ports: the $key digest differs between the systems" >&2
    exit 1
  fi
done
echo "ci-ports: ports passed in $((SECONDS - all))s"
