# tools/try-patch.sh as a publisher runs it: a patch made with orvpack diff
# tried on a copy of the old game in a private Wine prefix, its window read,
# its exit code and the result compared with the new game.

try_patch_tests() {
  local work=$E2E_WORK/try-patch out rc
  rm -rf "$work"
  mkdir -p "$work/old/Data" "$work/new/Data"
  cp "$E2E_BUILD/fakegame_1_85.exe" "$work/old/OrvaneEmberline.exe"
  cp "$E2E_BUILD/fakegame_1_91.exe" "$work/new/OrvaneEmberline.exe"
  head -c 50000 /dev/urandom >"$work/old/Data/world.dat"
  { cat "$work/old/Data/world.dat"; printf 'more'; } >"$work/new/Data/world.dat"
  "$E2E_ORVPACK" diff "$work/old" "$work/new" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  build_patch "$work/pkg" "$work/patch.exe"

  rc=0
  out=$(bash "$ORVANE_ROOT/tools/try-patch.sh" "$work/patch.exe" "$work/old" --expect "$work/new" 2>&1) || rc=$?
  check "try-patch of a good patch: exit code" "$rc" "0"
  check_contains "try-patch shows the window" "$out" "  | Orvane patch 1.91 has been applied successfully."
  check_contains "try-patch shows the patch's exit code" "$out" "exit code: 0"
  check_contains "try-patch compares with NEWDIR" "$out" "the patched game equals $work/new"
  check "try-patch leaves OLDDIR as it was" "$(cmp -s "$work/old/OrvaneEmberline.exe" "$E2E_BUILD/fakegame_1_85.exe" && echo same)" "same"

  # A damaged old game: the patch refuses it, and the result is not the new game.
  printf 'damage' >>"$work/old/Data/world.dat"
  rc=0
  out=$(bash "$ORVANE_ROOT/tools/try-patch.sh" "$work/patch.exe" "$work/old" --expect "$work/new" 2>&1) || rc=$?
  check "try-patch of a damaged game: exit code" "$rc" "1"
  check_contains "try-patch shows the prompt" "$out" "Error found in file Data\\world.dat"
  check_contains "try-patch shows the failed exit code" "$out" "exit code: 1"
  check_contains "try-patch names the difference" "$out" "differs: data/world.dat"
}

try_patch_tests
