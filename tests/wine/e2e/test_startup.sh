# Start-up and gating through the real patch executable: every refusal's box
# (text, caption, icon, buttons), its debugger echo and exit code, and the
# packages that are accepted.

startup_tests() {
  local work=$E2E_WORK/startup
  rm -rf "$work"
  mkdir -p "$work"

  # A patch to 1.91 for games from 1.75 on, and an add-on for games from 1.20 on.
  write_text "$work/patch/VERSION/VERSION.TXT" "1.91"
  write_text "$work/patch/VERSION/REQUIRED_FOR_PATCH.TXT" "1.75"
  write_text "$work/patch/VERSION/ISPATCH.TXT" "1"
  build_patch "$work/patch" "$work/patch.exe"
  write_text "$work/addon/VERSION/VERSION.TXT" "1.91"
  write_text "$work/addon/VERSION/REQUIRED_FOR_ADDONS.TXT" "1.75"
  write_text "$work/addon/VERSION/ISPATCH.TXT" "0"
  write_text "$work/addon/VERSION/NAME.TXT" "Ember Maps"
  build_patch "$work/addon" "$work/addon.exe"

  local not_installed="Orvane is not installed on your computer or installation is corrupted."

  # R1: no registry key at all.
  remove_game_key
  run_patch_expecting_box "$work/patch.exe"
  check "R1 text" "$(field text "$BOX")" "$not_installed"
  check "R1 caption" "$(field caption "$BOX")" "Orvane Patch"
  check "R1 icon" "$(field icon "$BOX")" "stop"
  check "R1 buttons" "$(field buttons "$BOX")" "1"
  check "R1 exit code" "$PATCH_RC" "0"
  check "R1 debugger echo" "$PATCH_DEBUG" "\"$not_installed\\n\""

  # R2: the key without its MAIN value.
  wine reg add "$GAME_KEY" /f >/dev/null 2>&1
  run_patch_expecting_box "$work/patch.exe"
  check "R2 text" "$(field text "$BOX")" "$not_installed"
  check "R2 exit code" "$PATCH_RC" "0"

  # R3: a game folder without the game, and a game executable without a version.
  rm -rf "$work/nogame" && mkdir -p "$work/nogame"
  set_game_folder "$(wine_path "$work/nogame")"
  run_patch_expecting_box "$work/patch.exe"
  check "R3 missing game text" "$(field text "$BOX")" "$not_installed"
  check "R3 missing game exit code" "$PATCH_RC" "1"
  cp "$E2E_BUILD/robot.exe" "$work/nogame/OrvaneEmberline.exe"
  run_patch_expecting_box "$work/patch.exe"
  check "R3 no version text" "$(field text "$BOX")" "$not_installed"
  check "R3 no version exit code" "$PATCH_RC" "1"

  # An empty value names the folder "\", and a value too long to hold the
  # game executable's path: neither can hold the game.
  local long_folder="C:\\$(printf 'x%.0s' $(seq 1 240))"
  for value in "" "$long_folder"; do
    set_game_folder "$value"
    run_patch_expecting_box "$work/patch.exe"
    check "folder '${value:0:12}' text" "$(field text "$BOX")" "$not_installed"
    check "folder '${value:0:12}' exit code" "$PATCH_RC" "1"
  done

  # R4: another program holds the patch file so that it cannot be opened
  # without sharing deletion; the loader shares it, the patcher's own open not.
  make_game "$work/game" 1.85
  wine "$E2E_BUILD/robot.exe" hold "$(wine_path "$work/patch.exe")" --timeout 4000 >"$work/hold.out" 2>&1 &
  local holder=$!
  local i
  for i in $(seq 1 50); do grep -q holding "$work/hold.out" 2>/dev/null && break; sleep 0.1; done
  run_patch_expecting_box "$work/patch.exe"
  check "R4 text" "$(field text "$BOX")" "Couldn't open file with CreateFile()"
  check "R4 caption" "$(field caption "$BOX")" "Orvane Patch"
  check "R4 exit code" "$PATCH_RC" "1"
  check "R4 debugger echo" "$PATCH_DEBUG" '"Couldn'"'"'t open file with CreateFile()\n"'
  wait "$holder" || true

  # R7: the bare program carries no package.
  make_game "$work/game" 1.85
  run_patch_expecting_box "$E2E_BUILD/OrvanePatch.exe"
  check "R7 text" "$(field text "$BOX")" "DATA Resources not found."
  check "R7 caption" "$(field caption "$BOX")" "Orvane Patch"
  check "R7 exit code" "$PATCH_RC" "1"

  # R8: below the patch's lower bound, shown on two lines.
  make_game "$work/game" 1.70
  run_patch_expecting_box "$work/patch.exe"
  check "R8 text" "$(field text "$BOX")" 'Game version 1.75 required.\r\nYour current version is 1.70.'
  check "R8 icon" "$(field icon "$BOX")" "stop"
  check "R8 exit code" "$PATCH_RC" "1"
  check "R8 debugger echo" "$PATCH_DEBUG" '"Game version 1.75 required.\r\nYour current version is 1.70.\n"'

  # R8 for an add-on: its own bound.
  run_patch_expecting_box "$work/addon.exe"
  check "R8 add-on text" "$(field text "$BOX")" 'Game version 1.75 required.\r\nYour current version is 1.70.'
  check "R8 add-on exit code" "$PATCH_RC" "1"

  # R9: the installed game is newer than the patch.
  make_game "$work/game" 1.92
  run_patch_expecting_box "$work/patch.exe"
  check "R9 text" "$(field text "$BOX")" 'The version of Orvane (1.92) \nis more recent than this patch version (1.91).'
  check "R9 exit code" "$PATCH_RC" "1"

  # Accepted: a patch over an older game, over the same version, over a game
  # whose version text sorts lower (1.100), and an add-on over a newer game.
  # The registry value may or may not end in a backslash.
  local accepted caption title
  for accepted in "patch 1.85" "patch 1.91" "patch 1.100" "addon 1.92"; do
    set -- $accepted
    make_game "$work/game" "$2"
    run_to_the_end "$work/$1.exe"
    title="Orvane: Updating version $2 to version 1.91..."
    [ "$1" = addon ] && title="Orvane: Installing addon Ember Maps."
    caption="Orvane: Version 1.91 has been installed."
    [ "$1" = addon ] && caption="Orvane: Addon Ember Maps has been installed."
    check_contains "accepted $accepted: the progress window" "$(field log "$DIALOG")" "$title"
    check "accepted $accepted: the caption says the outcome" "$(field caption "$DIALOG")" "$caption"
    check "accepted $accepted exit code" "$PATCH_RC" "0"
  done
  make_game "$work/game" 1.85
  set_game_folder "$(wine_path "$work/game")\\"
  run_to_the_end "$work/patch.exe"
  check "folder with its backslash exit code" "$PATCH_RC" "0"
  remove_game_key
}

startup_tests
