# Games of real size through the built patch: a sparse file of more than
# 2 GiB that the patch leaves in place (verified, no delta) beside a file
# larger than the patcher maps whole that changes, made with orvpack diff and
# patched byte for byte. Then a checksum list of 100,000 more lines.
# E2E_BIG_UNCHANGED and E2E_BIG_CHANGED set the two sizes in bytes
# (tools/bench/big_games.sh makes the same game with 3 GiB and 1.2 GiB).

big_files_tests() {
  local work=$E2E_WORK/big
  local unchanged=${E2E_BIG_UNCHANGED:-$(((1 << 31) + (64 << 20)))}
  local changed=${E2E_BIG_CHANGED:-$((300 << 20))}
  big_file_game "$work" "$unchanged" "$changed"
  check_contains "big files: the unchanged one stays in place" "$(cat "$work/diff.out")" \
    "1 unchanged file(s) of 2 GiB or more stay in place"
  check "big files: no delta for the unchanged one" "$(ls "$work/package/1.85-1.91/Paks/" | grep -c HUGE)" "0"

  mkdir -p "$work/game"
  rm -rf "$work/game"
  cp -r --sparse=always "$work/out/game-1.85" "$work/game"
  set_game_folder "$(wine_path "$work/game")"
  run_to_the_end "$work/patch.exe"
  check "big files: patch exit code" "$PATCH_RC" "0"
  check_contains "big files: success" "$(field log "$DIALOG")" "has been applied successfully"
  check "big files: game is 1.91 byte for byte" \
    "$(python3 "$ORVANE_ROOT/tests/wine/e2e/same_tree.py" "$work/game" "$work/out/game-1.91")" "same"

  # A damaged byte near the end of the big unchanged file is found, named,
  # and the run ends before anything changes.
  rm -rf "$work/game"
  cp -r --sparse=always "$work/out/game-1.85" "$work/game"
  printf 'TAIL' | dd of="$work/game/Paks/HUGE.PAK" bs=1 seek=$((unchanged - 4)) conv=notrunc status=none
  launch_patch "$work/patch.exe"
  local box
  box=$(robot box --press 3 --timeout 120000)
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 120000)
  wait_patch
  check "big files: damaged exit code" "$PATCH_RC" "1"
  check_contains "big files: damage found" "$(field text "$box")" 'Error found in file Paks\\HUGE.PAK ('
  check_contains "big files: damage reported" "$(field log "$DIALOG")" 'One or more files in game instalation'
  check "big files: big file untouched" "$(cmp "$work/game/Paks/BIG.PAK" "$work/out/game-1.85/Paks/BIG.PAK" && echo kept)" "kept"
  remove_game_key
  rm -rf "$work"
}

# A checksum list of 100,000 lines more: the verification reads it once, and
# each whole file the copy pass writes is looked up, not searched for.
long_list_tests() {
  local work=$E2E_WORK/long-list
  sample_patch "$work" --seed 9
  local list
  for list in "$work/out/package/CRC/1.85/CRC.CRC" "$work/out/package/CRC/1.91/CRC.CRC"; do
    awk 'BEGIN { for (i = 0; i < 100000; i++) printf "+EXTRA\\F%06d.BIN %08x\r\n", i, i }' >>"$list"
  done
  build_patch "$work/out/package" "$work/patch.exe"
  install_copy "$work/out/game-1.85" "$work/game"
  local start=$EPOCHREALTIME
  run_to_the_end "$work/patch.exe"
  echo "long list: whole run with 100,395-line lists in $(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $start }") s"
  check "long list: patch exit code" "$PATCH_RC" "0"
  check "long list: game is 1.91" "$(python3 "$ORVANE_ROOT/tests/wine/e2e/same_tree.py" "$work/game" "$work/out/game-1.91")" "same"
  remove_game_key
  rm -rf "$work"
}

big_files_tests
long_list_tests
