# A patch of two version steps made by `orvpack diff` from three game folders,
# where the middle version adds a file: run from either older version it
# turns the game into the newest one byte for byte, names with spaces
# included. The game executable is
# carried whole, never as a step's delta, so it changes only after every step.

diff_chain_tests() {
  local work=$E2E_WORK/diff-chain v
  rm -rf "$work"
  for v in 1.85 1.88 1.91; do
    mkdir -p "$work/$v/Data/Sound"
    cp "$E2E_BUILD/fakegame_${v//./_}.exe" "$work/$v/OrvaneEmberline.exe"
    printf 'steady\r\n' >"$work/$v/Data/steady.txt"
  done
  head -c 150000 /dev/urandom >"$work/1.85/Data/world.dat"
  { head -c 70000 "$work/1.85/Data/world.dat"; printf 'at 1.88'; tail -c 80000 "$work/1.85/Data/world.dat"; } \
    >"$work/1.88/Data/world.dat"
  { head -c 30000 "$work/1.88/Data/world.dat"; printf 'and at 1.91'; tail -c 100000 "$work/1.88/Data/world.dat"; } \
    >"$work/1.91/Data/world.dat"
  # Added by 1.88 and changed again by 1.91.
  head -c 40000 /dev/urandom >"$work/1.88/Data/Sound/born188.wav"
  { cat "$work/1.88/Data/Sound/born188.wav"; printf 'grown'; } >"$work/1.91/Data/Sound/born188.wav"
  printf 'removed by 1.88' >"$work/1.85/Data/gone188.txt"
  printf 'removed by 1.91' | tee "$work/1.85/Data/gone191.txt" >"$work/1.88/Data/gone191.txt"
  printf 'new in 1.91' >"$work/1.91/Data/fresh.txt"
  # Names with spaces: quoted in the checksum lists.
  for v in 1.85 1.88 1.91; do mkdir -p "$work/$v/Sound Effects"; done
  head -c 30000 /dev/urandom >"$work/1.85/Sound Effects/Door 1.wav"
  cp "$work/1.85/Sound Effects/Door 1.wav" "$work/1.88/Sound Effects/Door 1.wav"
  { printf 'louder'; cat "$work/1.88/Sound Effects/Door 1.wav"; } >"$work/1.91/Sound Effects/Door 1.wav"
  printf 'new with a space' >"$work/1.91/Sound Effects/Door 2.wav"

  "$E2E_ORVPACK" diff "$work/1.91" --to 1.91 --from 1.85 "$work/1.85" --from 1.88 "$work/1.88" \
    -o "$work/pkg" >/dev/null 2>&1
  check "diff of a two-step chain" "$?" "0"
  check "the executable is carried whole" "$(ls "$work/pkg/ALL")" "$(printf 'Data\nOrvaneEmberline.exe\nSound Effects')"
  check "no step carries the executable" "$(find "$work/pkg" -iname 'orvaneemberline.exe.upd' | wc -l)" "0"
  check "a list for every version" "$(ls "$work/pkg/CRC" | tr '\n' ' ')" "1.85 1.88 1.91 "
  check "a name with a space is quoted" "$(grep -c '^"Sound Effects\\Door 1.wav" ' "$work/pkg/CRC/1.91/CRC.CRC")" "1"
  build_patch "$work/pkg" "$work/patch.exe"

  for v in 1.85 1.88; do
    make_game "$work/game" "$v"
    cp -r "$work/$v/." "$work/game/"
    run_to_the_end "$work/patch.exe"
    check_contains "chain from $v: outcome" "$(field log "$DIALOG")" "Orvane patch 1.91 has been applied successfully."
    check "chain from $v: exit code" "$PATCH_RC" "0"
    check "chain from $v: the game equals 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$work/game" "$work/1.91")" "same"
  done

  remove_game_key
}

diff_chain_tests
