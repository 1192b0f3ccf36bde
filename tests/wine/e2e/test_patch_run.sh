# Whole patch runs of the sample game through the real patch executable, the
# robot acting as the player: a fresh update, a repeated run, a damaged game,
# a full disk, and runs killed half-way and then run again.

# The package's entry names under one folder, as the patcher walks them:
# upper case, backslashes, in the order of code units.
entries_under() {
  (cd "$1" && find "$2" -type f | tr '/' '\\' | tr 'a-z' 'A-Z' | LC_ALL=C sort)
}

patch_run_tests() {
  local work=$E2E_WORK/patch_run
  sample_patch "$work" --seed 5
  local game=$work/game box
  install() { install_copy "$work/out/game-$1" "$game"; }
  # damage_and_abort VERSION: damages the first file of that version's list
  # (named in `damaged`), runs the patch, answers its prompt with Abort and
  # presses OK at the end; sets box, DIALOG and PATCH_RC.
  damage_and_abort() {
    damaged=$(head -1 "$work/out/package/CRC/$1/CRC.CRC" | cut -d' ' -f1)
    printf 'x' >>"$game/${damaged//\\//}"
    launch_patch "$work/patch.exe"
    box=$(robot box --press 3 --timeout 60000)
    DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 60000)
    wait_patch
  }
  local applied='Verifying Orvane, version 1.85...\r\nOrvane: Updating version 1.85 to version 1.91...\r\nOrvane patch 1.91 has been applied successfully.\r\n'

  # A player updates an installed 1.85.
  install 1.85
  run_to_the_end "$work/patch.exe"
  check "update: caption says the outcome" "$(field caption "$DIALOG")" "Orvane: Version 1.91 has been installed."
  check "update: report" "$(field log "$DIALOG")" "$applied"
  check "update: status line cleared" "$(field status "$DIALOG")" ""
  check "update: exit code" "$PATCH_RC" "0"
  check "update: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"

  # The same patch again on the updated game: whole files again, then the check of 1.91.
  run_to_the_end "$work/patch.exe"
  check "repeat: report" "$(field log "$DIALOG")" \
    'Orvane: Updating version 1.91 to version 1.91...\r\nVerifying Orvane, version 1.91...\r\nOrvane patch 1.91 has been applied successfully.\r\n'
  check "repeat: exit code" "$PATCH_RC" "0"
  check "repeat: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"

  # The same again after a game file was damaged: the check of 1.91 fails.
  local damaged
  damage_and_abort 1.91
  check "damaged 1.91: prompt" "$(field buttons "$box")" "3,4,5"
  check_contains "damaged 1.91: report" "$(field log "$DIALOG")" 'Error in file 1.91, phase 10.\r\n'
  check "damaged 1.91: exit code" "$PATCH_RC" "1"

  # A game file that matches neither version: the prompt, then Abort, and nothing is patched.
  install 1.85
  damage_and_abort 1.85
  check_contains "damaged: prompt" "$(field text "$box")" "Error found in file ${damaged//\\/\\\\} ("
  check "damaged: prompt buttons" "$(field buttons "$box")" "3,4,5"
  check_contains "damaged: report" "$(field log "$DIALOG")" \
    'One or more files in game instalation are modified or dammaged.\r\nReinstall game from original CD disc and try again.\r\n'
  check "damaged: exit code" "$PATCH_RC" "1"
  check "damaged: caption says the run stopped" "$(field caption "$DIALOG")" \
    "Orvane: The patch has stopped. See the report below."
  check "damaged: changed files untouched" "$(cmp -s "$game/MAPS/EMBERLINE.MAP" "$work/out/game-1.85/MAPS/EMBERLINE.MAP" && echo same)" "same"

  # Killed after the first delta commit: the copy of the second delta that
  # changes a file is held by another program, so the run stops there; the
  # patch is killed at its report. (Unchanged files write no delta copy.)
  install 1.85
  local deltas second entry
  deltas=$(for entry in $(entries_under "$work/out/package" 1.85-1.91); do
    [ "$(stat -c %s "$work/out/package/${entry//\\//}")" -gt 25 ] && echo "$entry"
  done)
  second=$(printf '%s\n' "$deltas" | sed -n 2p)
  second=${second#1.85-1.91\\}
  printf 'stale' >"$game/${second//\\//}"
  hold_file "$game/${second//\\//}"
  launch_patch "$work/patch.exe"
  DIALOG=$(robot dialog --wait-enabled --timeout 60000)
  kill_patch
  release_file
  local first
  first=$(printf '%s\n' "$deltas" | sed -n 1p)
  first=${first#1.85-1.91\\}
  first=${first%.UPD}
  local stopped_at
  stopped_at="$(wine_path "$game")\\${second%.UPD}"
  check_contains "killed after first commit: the held file stopped the deltas" "$(field log "$DIALOG")" \
    "Error in file ${stopped_at//\\/\\\\}, phase 1."
  check "killed after first commit: first file patched" \
    "$(cmp -s "$game/${first//\\//}" "$work/out/game-1.91/${first//\\//}" && echo same)" "same"
  run_to_the_end "$work/patch.exe"
  check "killed after first commit: report of the second run" "$(field log "$DIALOG")" "$applied"
  check "killed after first commit: exit code" "$PATCH_RC" "0"
  check "killed after first commit: game is 1.91" \
    "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"

  # Killed during the copy passes: a whole file's target is held, the run
  # waits at its prompt and is killed there.
  install 1.85
  local held=""
  local name
  for name in $(entries_under "$work/out/package" ALL); do
    name=${name#ALL\\}
    [ -f "$game/${name//\\//}" ] || continue
    [ "$name" = ORVANEEMBERLINE.EXE ] && continue
    held=$name
    break
  done
  hold_file "$game/${held//\\//}"
  launch_patch "$work/patch.exe"
  box=$(robot box --timeout 60000)
  kill_patch
  release_file
  check "killed in copy pass: prompt" "$(field text "$box")" "Error found in file ALL\\\\${held//\\/\\\\}"
  run_to_the_end "$work/patch.exe"
  check "killed in copy pass: report of the second run" "$(field log "$DIALOG")" "$applied"
  check "killed in copy pass: exit code" "$PATCH_RC" "0"
  check "killed in copy pass: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"

  # A full disk: the game on drive D:, a small filesystem with about 4 MB free.
  local disk=$work/disk
  if use_small_drive_d "$disk" $(( $(du -sk "$work/out/game-1.85" | cut -f1) + 4096 )); then
    cp -r "$work/out/game-1.85/." "$disk/"
    set_game_folder 'D:\'
    launch_patch "$work/patch.exe"
    box=$(robot box --press 1 --timeout 60000)
    wait_patch
    check "disk full: box" "$(field text "$box")" "Patch cannot continue. The disk D: is almost full."
    check "disk full: the box stands alone" "$(field owner "$box")" "none"
    check "disk full: exit code" "$PATCH_RC" "1"
    check "disk full: nothing changed" "$(python3 "$E2E_HERE/same_tree.py" "$disk" "$work/out/game-1.85")" "same"
    release_small_drive_d
  else
    echo "NOTE disk-full run skipped: this machine cannot mount a tmpfs"
  fi
  remove_game_key
  rm -rf "$work"
}

# Killed in the middle of a large delta: the large sample's 180 MB map is
# being written to its temporary file when the patch is killed.
large_delta_kill_tests() {
  local work=$E2E_WORK/large_run
  sample_patch "$work" --large
  local game=$work/game
  local map=$game/MAPS/EMBERLINE.MAP
  local final_size partial="" attempt i size
  final_size=$(stat -c %s "$work/out/game-1.91/MAPS/EMBERLINE.MAP")
  # The kill must land while the file is being written; a run that is too
  # quick for the watcher is tried again.
  for attempt in 1 2 3; do
    install_copy "$work/out/game-1.85" "$game"
    launch_patch "$work/patch.exe"
    for i in $(seq 1 3000); do
      size=$(stat -c %s "$map.tmp" 2>/dev/null || echo 0)
      [ "$size" -gt 0 ] && break
      kill -0 "$LAUNCH_PID" 2>/dev/null || break
      sleep 0.01
    done
    kill_patch
    size=$(stat -c %s "$map.tmp" 2>/dev/null || echo 0)
    if [ "$size" -gt 0 ] && [ "$size" -lt "$final_size" ]; then partial=$size; break; fi
  done
  check "killed mid-delta: a partial temporary file is left" "$([ -n "$partial" ] && echo yes)" "yes"
  run_to_the_end "$work/patch.exe"
  check "killed mid-delta: report of the second run" "$(field log "$DIALOG")" \
    'Verifying Orvane, version 1.85...\r\nOrvane: Updating version 1.85 to version 1.91...\r\nOrvane patch 1.91 has been applied successfully.\r\n'
  check "killed mid-delta: exit code" "$PATCH_RC" "0"
  check "killed mid-delta: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"
  remove_game_key
  rm -rf "$work"
}

patch_run_tests
large_delta_kill_tests

# Without the common controls there is no progress window: the run still
# patches the game, and a failure still reaches the player in a box.
no_window_tests() {
  local work=$E2E_WORK/no_window
  sample_patch "$work" --seed 9
  local game=$work/game
  install_copy "$work/out/game-1.85" "$game"
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;comctl32=d" launch_patch "$work/patch.exe"
  wait_patch
  check "no window: exit code" "$PATCH_RC" "0"
  check "no window: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/out/game-1.91")" "same"

  install_copy "$work/out/game-1.85" "$game"
  local damaged
  damaged=$(head -1 "$work/out/package/CRC/1.85/CRC.CRC" | cut -d' ' -f1)
  printf 'x' >>"$game/${damaged//\\//}"
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;comctl32=d" launch_patch "$work/patch.exe"
  local prompt box
  prompt=$(robot box --press 3 --timeout 60000)
  box=$(robot box --press 1 --timeout 60000)
  wait_patch
  check "no window: prompt without owner" "$(field owner "$prompt")" "none"
  check "no window: damaged game told in a box" "$(field text "$box")" \
    'One or more files in game instalation are modified or dammaged.\r\nReinstall game from original CD disc and try again.\r\n'
  check "no window: damaged game exit code" "$PATCH_RC" "1"
  remove_game_key
  rm -rf "$work"
}

no_window_tests
