# orvpack as a publisher uses it, with the real patcher stub and the fake
# game executables: `diff` reads their version resources, `build --sign`
# signs the patch, and the signed patch still reads its own package under
# Wine (its version texts decide the gating boxes); `verify` checks folders.

orvpack_tests() {
  local work=$E2E_WORK/orvpack
  rm -rf "$work"
  mkdir -p "$work"
  mkdir -p "$work/old/Data" "$work/new/Data"
  cp "$E2E_BUILD/fakegame_1_85.exe" "$work/old/OrvaneEmberline.exe"
  cp "$E2E_BUILD/fakegame_1_91.exe" "$work/new/OrvaneEmberline.exe"
  head -c 200000 /dev/urandom >"$work/old/Data/world.dat"
  { head -c 100000 "$work/old/Data/world.dat"; printf 'ember'; tail -c 99995 "$work/old/Data/world.dat"; } \
    >"$work/new/Data/world.dat"
  printf 'same in both\r\n' | tee "$work/old/Data/notes.txt" >"$work/new/Data/notes.txt"
  printf 'only in 1.91' >"$work/new/Data/fresh.txt"
  printf 'only in 1.85' >"$work/old/Data/gone.txt"
  : >"$work/old/empty.txt"
  : >"$work/new/empty.txt"

  "$E2E_ORVPACK" diff "$work/old" "$work/new" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  check "orvpack diff reads the fake games' versions" "$?" "0"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj "/CN=Orvane test publisher" >/dev/null 2>&1
  "$E2E_ORVPACK" build "$work/pkg" -o "$work/signed.exe" --stub "$E2E_BUILD/OrvanePatch.exe" \
    --sign "$work/cert.pem" "$work/key.pem" >/dev/null
  check "orvpack build --sign exit code" "$?" "0"
  local verified
  verified=$(osslsigncode verify -in "$work/signed.exe" 2>/dev/null)
  check "signature digest" "$(sed -n 's/^Calculated message digest : //p' <<<"$verified")" \
    "$(sed -n 's/^Current message digest    : //p' <<<"$verified")"
  check_contains "signature digest computed" "$verified" "Calculated message digest : "
  check_contains "signed by the throw-away certificate" "$verified" "Subject: /CN=Orvane test publisher"

  # The signed patch finds its package: the boxes carry its version texts.
  make_game "$work/game" 1.92
  run_patch_expecting_box "$work/signed.exe"
  check "signed patch, newer game" "$(field text "$BOX")" \
    'The version of Orvane (1.92) \nis more recent than this patch version (1.91).'
  check "signed patch, newer game exit code" "$PATCH_RC" "1"
  make_game "$work/game" 1.75
  run_patch_expecting_box "$work/signed.exe"
  check "signed patch, game below the lowest step" "$(field text "$BOX")" \
    'Game version 1.85 required.\r\nYour current version is 1.75.'

  # The signed patch over the old game, installed: the folder becomes the new
  # one byte for byte (file names compared ignoring case, as on Windows).
  make_game "$work/game" 1.85
  cp -r "$work/old/." "$work/game/"
  run_to_the_end "$work/signed.exe"
  check_contains "patch run outcome" "$(field log "$DIALOG")" "Orvane patch 1.91 has been applied successfully."
  check "patch run exit code" "$PATCH_RC" "0"
  check "patched game equals the new one" "$(python3 "$E2E_HERE/same_tree.py" "$work/game" "$work/new")" "same"
  "$E2E_ORVPACK" verify "$work/signed.exe" "$work/game" >/dev/null
  check "verify of the patched game" "$?" "0"
  remove_game_key

  "$E2E_ORVPACK" verify "$work/signed.exe" "$work/new" >/dev/null
  check "verify of the new folder" "$?" "0"
  "$E2E_ORVPACK" verify "$work/signed.exe" "$work/old" --version 1.85 >/dev/null
  check "verify of the old folder against 1.85" "$?" "0"
  local differs
  differs=$("$E2E_ORVPACK" verify "$work/signed.exe" "$work/old" 2>/dev/null)
  check "verify of the old folder against 1.91 exit code" "$?" "1"
  check_contains "verify names the changed file" "$differs" 'Data\world.dat: differs'
}

orvpack_tests
