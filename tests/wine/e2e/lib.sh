# Helpers for the end-to-end tests: a game folder with a fake game, the
# registry key that points at it, patch executables built with orvpack, and a
# run of the patch driven by the robot.
E2E_BUILD=$ORVANE_ROOT/build/win32
E2E_ORVPACK=$ORVANE_ROOT/build/host/orvpack
E2E_WORK=$ORVANE_ROOT/build/e2e
E2E_HERE=$ORVANE_ROOT/tests/wine/e2e
E2E_PASSED=0
E2E_FAILED=0
GAME_KEY='HKLM\Software\Quillstone\Orvane'

# check NAME ACTUAL EXPECTED
check() {
  if [ "$2" == "$3" ]; then
    E2E_PASSED=$((E2E_PASSED + 1))
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$3" "$2"
  fi
}

# check_contains NAME HAYSTACK NEEDLE
check_contains() {
  if [[ "$2" == *"$3"* ]]; then
    E2E_PASSED=$((E2E_PASSED + 1))
  else
    E2E_FAILED=$((E2E_FAILED + 1))
    printf 'FAIL %s\n  expected to contain: %s\n  actual: %s\n' "$1" "$3" "$2"
  fi
}

# A fresh game folder DIR holding OrvaneEmberline.exe that reports VERSION;
# the registry's MAIN value points at it.
make_game() {
  local dir=$1 version=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$E2E_BUILD/fakegame_${version//./_}.exe" "$dir/OrvaneEmberline.exe"
  set_game_folder "$(wine_path "$dir")"
}

set_game_folder() {
  wine reg add "$GAME_KEY" /v MAIN /t REG_SZ /d "$1" /f >/dev/null 2>&1
}

remove_game_key() {
  wine reg delete "$GAME_KEY" /f >/dev/null 2>&1 || true
}

# write_text FILE TEXT: the text followed by CR LF, as version members are stored.
write_text() {
  mkdir -p "$(dirname "$1")"
  printf '%s\r\n' "$2" >"$1"
}

# build_patch PKGDIR OUT.exe: as a publisher builds it, content checked.
build_patch() {
  "$E2E_ORVPACK" build "$1" -o "$2" --stub "$E2E_BUILD/OrvanePatch.exe" >/dev/null
}

# build_raw_patch PKGDIR OUT.exe: a hand-laid package built as it stands, for
# runs that show what the patcher does with packages `build` would refuse.
build_raw_patch() {
  "$E2E_ORVPACK" build "$1" -o "$2" --stub "$E2E_BUILD/OrvanePatch.exe" --no-check >/dev/null
}

# start_patch EXE: runs the patch in the background from $E2E_WORK/run, with
# the debugger echo on; finish_patch waits for it and sets PATCH_RC,
# PATCH_STDOUT and PATCH_DEBUG (the OutputDebugStringA lines).
start_patch() {
  rm -rf "$E2E_WORK/run"
  mkdir -p "$E2E_WORK/run"
  rm -f "$E2E_WORK/run.rc"
  (rc=0
   cd "$E2E_WORK/run" && WINEDEBUG=fixme-all,err-all,+debugstr timeout 120 wine "$1" \
     >"$E2E_WORK/run.stdout" 2>"$E2E_WORK/run.stderr" || rc=$?
   echo "$rc" >"$E2E_WORK/run.rc") &
  PATCH_PID=$!
}

finish_patch() {
  wait "$PATCH_PID" || true
  PATCH_RC=$(cat "$E2E_WORK/run.rc" 2>/dev/null || echo "none")
  PATCH_STDOUT=$(cat "$E2E_WORK/run.stdout")
  PATCH_DEBUG=$( (grep -o 'OutputDebugStringA ".*' "$E2E_WORK/run.stderr" || true) | sed 's/^OutputDebugStringA //')
}

robot() {
  wine "$E2E_BUILD/robot.exe" "$@" 2>/dev/null | tr -d '\r'
}

# field NAME OUTPUT: the value of a "name: value" line of robot output.
field() {
  printf '%s\n' "$2" | sed -n "s/^$1: //p" | head -1
}

# run_patch_expecting_box EXE: runs the patch, reads the one message box it
# shows, presses OK and waits for the exit. Sets BOX plus finish_patch's values.
run_patch_expecting_box() {
  start_patch "$1"
  BOX=$(robot box --press 1 --timeout 30000)
  finish_patch
}

# launch_patch EXE: starts the patch from $E2E_WORK/run without a timeout
# wrapper, so that LAUNCH_PID is the Windows program itself and kill -9 ends it.
launch_patch() {
  rm -rf "$E2E_WORK/run"
  mkdir -p "$E2E_WORK/run"
  (cd "$E2E_WORK/run" && exec wine "$1" >"$E2E_WORK/run.stdout" 2>"$E2E_WORK/run.stderr") &
  LAUNCH_PID=$!
}

# wait_patch: waits (at most 120 s) for the launched patch; sets PATCH_RC.
wait_patch() {
  local i
  for i in $(seq 1 1200); do kill -0 "$LAUNCH_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$LAUNCH_PID" 2>/dev/null; then
    kill -9 "$LAUNCH_PID" 2>/dev/null
    PATCH_RC=timeout
  else
    wait "$LAUNCH_PID"
    PATCH_RC=$?
  fi
}

kill_patch() {
  kill -9 "$LAUNCH_PID" 2>/dev/null || true
  wait "$LAUNCH_PID" 2>/dev/null || true
  robot gone --timeout 10000 >/dev/null
}

# hold_file PATH: another program keeps PATH open, sharing nothing.
hold_file() {
  rm -f "$E2E_WORK/hold.out"
  (exec wine "$E2E_BUILD/robot.exe" hold "$(wine_path "$1")" --exclusive --timeout 120000 \
     >"$E2E_WORK/hold.out" 2>&1) &
  HOLD_PID=$!
  local i
  for i in $(seq 1 100); do grep -q holding "$E2E_WORK/hold.out" 2>/dev/null && return 0; sleep 0.1; done
  echo "hold_file: could not hold $1: $(cat "$E2E_WORK/hold.out")"
}

release_file() {
  kill -9 "$HOLD_PID" 2>/dev/null || true
  wait "$HOLD_PID" 2>/dev/null || true
}

# run_to_the_end EXE: runs the patch, reads the final dialog, presses OK.
run_to_the_end() {
  launch_patch "$1"
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 120000)
  wait_patch
}

# use_small_drive_d DIR KB: a filesystem of KB kilobytes mounted at DIR
# becomes drive D:; false when this machine cannot mount one.
use_small_drive_d() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2k" tmpfs "$1" 2>/dev/null || return 1
  SAVED_DRIVE_D=$(readlink "$WINEPREFIX/dosdevices/d:" 2>/dev/null || true)
  SMALL_DRIVE=$1
  ln -sfn "$1" "$WINEPREFIX/dosdevices/d:"
}

release_small_drive_d() {
  if [ -n "$SAVED_DRIVE_D" ]; then ln -sfn "$SAVED_DRIVE_D" "$WINEPREFIX/dosdevices/d:"; else rm -f "$WINEPREFIX/dosdevices/d:"; fi
  umount "$SMALL_DRIVE"
}

# sample_patch WORK SAMPLE_ARGS...: a fresh WORK holding the sample game
# (WORK/out) and the patch built from its package (WORK/patch.exe).
sample_patch() {
  local work=$1
  shift
  rm -rf "$work"
  mkdir -p "$work"
  "$ORVANE_ROOT/build/host/sample_game" "$work/out" "$@" >/dev/null
  build_patch "$work/out/package" "$work/patch.exe"
}

# install_copy FOLDER GAME: GAME becomes a fresh copy of FOLDER, and the
# registry names it as the game folder.
install_copy() {
  rm -rf "$2"
  cp -r "$1" "$2"
  set_game_folder "$(wine_path "$2")"
}

# big_file_game WORK UNCHANGED CHANGED: the sample game's 1.85 and 1.91
# folders with Paks\HUGE.PAK (sparse, UNCHANGED bytes, the same in both) and
# Paks\BIG.PAK (CHANGED bytes of random data, edited at its start, middle and
# end and grown by 1 KiB in 1.91), and the patch made from them by orvpack diff.
big_file_game() {
  local work=$1 unchanged=$2 changed=$3
  rm -rf "$work"
  mkdir -p "$work"
  "$ORVANE_ROOT/build/host/sample_game" "$work/out" --seed 5 >/dev/null
  local old=$work/out/game-1.85 new=$work/out/game-1.91 dir
  mkdir -p "$old/Paks" "$new/Paks"
  for dir in "$old" "$new"; do
    truncate -s "$unchanged" "$dir/Paks/HUGE.PAK"
    printf 'head' | dd of="$dir/Paks/HUGE.PAK" conv=notrunc status=none
    printf 'tail' | dd of="$dir/Paks/HUGE.PAK" bs=1 seek=$((unchanged - 4)) conv=notrunc status=none
  done
  head -c "$changed" /dev/urandom >"$old/Paks/BIG.PAK"
  cp "$old/Paks/BIG.PAK" "$new/Paks/BIG.PAK"
  local at
  for at in 4096 $((changed / 2)) $((changed - 8192)); do
    head -c 4096 /dev/urandom | dd of="$new/Paks/BIG.PAK" bs=4096 seek=$((at / 4096)) conv=notrunc status=none
  done
  head -c 1024 /dev/urandom >>"$new/Paks/BIG.PAK"
  "$E2E_ORVPACK" diff "$old" "$new" --from 1.85 --to 1.91 -o "$work/package" >"$work/diff.out" 2>&1
  build_patch "$work/package" "$work/patch.exe"
}
