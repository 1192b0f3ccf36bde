# The sample game through the real patch executable: its package builds into
# a patch, and the start-up reads the version of each generated game
# executable. test_patch_run.sh runs the patch itself.

sample_game_tests() {
  local work=$E2E_WORK/sample
  rm -rf "$work"
  mkdir -p "$work"
  local rc=0
  "$ORVANE_ROOT/build/host/sample_game" "$work/out" --seed 3 >/dev/null || rc=$?
  check "sample game generated" "$rc" "0"
  rc=0
  "$E2E_ORVPACK" build "$work/out/package" -o "$work/patch.exe" --stub "$E2E_BUILD/OrvanePatch.exe" \
    >"$work/build.out" 2>&1 || rc=$?
  check "sample patch built" "$rc" "0"
  check_contains "sample patch entries" "$(cat "$work/build.out")" "417 entries"

  # Variants of the same package whose bounds make the start-up say which
  # version it read from the game executable.
  cp -r "$work/out/package" "$work/strict"
  write_text "$work/strict/VERSION/REQUIRED_FOR_PATCH.TXT" "1.86"
  build_patch "$work/strict" "$work/strict.exe"
  cp -r "$work/out/package" "$work/older"
  write_text "$work/older/VERSION/VERSION.TXT" "1.90"
  build_patch "$work/older" "$work/older.exe"

  install_sample() {
    rm -rf "$work/game"
    cp -r "$work/out/game-$1" "$work/game"
    set_game_folder "$(wine_path "$work/game")"
  }

  install_sample 1.85
  run_patch_expecting_box "$work/strict.exe"
  check "sample 1.85 version read" "$(field text "$BOX")" 'Game version 1.86 required.\r\nYour current version is 1.85.'
  check "sample 1.85 below bound exit code" "$PATCH_RC" "1"

  install_sample 1.91
  run_patch_expecting_box "$work/older.exe"
  check "sample 1.91 version read" "$(field text "$BOX")" \
    'The version of Orvane (1.91) \nis more recent than this patch version (1.90).'

  # The game executable is a program in its own right: it starts and exits with 0.
  rc=0
  (cd "$work/game" && timeout 60 wine OrvaneEmberline.exe >/dev/null 2>&1) || rc=$?
  check "sample game executable runs" "$rc" "0"
  remove_game_key
}

sample_game_tests
