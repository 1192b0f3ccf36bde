# Add-on packages through the real patch executable: installed on a roomy
# disk, and on a disk that fills up while a whole file is being written.

addon_run_tests() {
  local work=$E2E_WORK/addon
  rm -rf "$work"
  mkdir -p "$work/package/ADD/DATA"
  write_text "$work/package/VERSION/VERSION.TXT" "1.91"
  write_text "$work/package/VERSION/NAME.TXT" "Ember Pack"
  write_text "$work/package/VERSION/REQUIRED_FOR_ADDONS.TXT" "1.20"
  write_text "$work/package/VERSION/ISPATCH.TXT" "0"
  head -c 6000000 /dev/urandom >"$work/package/ADD/DATA/EMBERPACK.PAK"
  build_patch "$work/package" "$work/addon.exe"

  local game=$work/game
  make_game "$game" 1.85
  run_to_the_end "$work/addon.exe"
  check "add-on: caption says the outcome" "$(field caption "$DIALOG")" "Orvane: Addon Ember Pack has been installed."
  check "add-on: report" "$(field log "$DIALOG")" \
    'Orvane: Installing addon Ember Pack.\r\nNote: No CRC information about file DATA\\EMBERPACK.PAK, version 1.91.\r\nOrvane addon installed: Ember Pack.\r\n'
  check "add-on: exit code" "$PATCH_RC" "0"
  check "add-on: file written" "$(cmp -s "$game/DATA/EMBERPACK.PAK" "$work/package/ADD/DATA/EMBERPACK.PAK" && echo same)" "same"

  # The disk fills up in the middle of the new file: the old file stays whole.
  local disk=$work/disk
  if use_small_drive_d "$disk" 3072; then
    cp "$E2E_BUILD/fakegame_1_85.exe" "$disk/OrvaneEmberline.exe"
    mkdir -p "$disk/DATA"
    head -c 1000000 /dev/urandom >"$disk/DATA/EMBERPACK.PAK"
    cp "$disk/DATA/EMBERPACK.PAK" "$work/old.pak"
    set_game_folder 'D:\'
    launch_patch "$work/addon.exe"
    local write_box prompt
    write_box=$(robot box --press 1 --timeout 60000)
    prompt=$(robot box --press 3 --timeout 60000)
    DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 60000)
    wait_patch
    check "full disk add-on: write box caption" "$(field caption "$write_box")" "Error in write"
    check_contains "full disk add-on: write box text" "$(field text "$write_box")" "errno = "
    check "full disk add-on: prompt says why" "$(field text "$prompt")" \
      'Error found in file ADD\\DATA\\EMBERPACK.PAK\r\nThe disk is full.'
    check_contains "full disk add-on: the running text says why" "$(field log "$DIALOG")" '\r\nThe disk is full.\r\n'
    check_contains "full disk add-on: report" "$(field log "$DIALOG")" 'Error in file DATA\\EMBERPACK.PAK, phase 3.'
    check "full disk add-on: exit code" "$PATCH_RC" "1"
    check "full disk add-on: old file kept" "$(cmp -s "$disk/DATA/EMBERPACK.PAK" "$work/old.pak" && echo same)" "same"
    check "full disk add-on: nothing left behind" "$(ls "$disk/DATA")" "EMBERPACK.PAK"
    release_small_drive_d
  else
    echo "NOTE full-disk add-on run skipped: this machine cannot mount a tmpfs"
  fi

  # After version steps, the version-folder pass takes the installed
  # version's folder, never the last step's delta entries.
  local pkg=$work/steps
  write_text "$pkg/VERSION/VERSION.TXT" "1.91"
  write_text "$pkg/VERSION/ISPATCH.TXT" "1"
  write_text "$pkg/1.85/VFOLDER.TXT" "from the 1.85 folder"
  mkdir -p "$pkg/1.90-1.91"
  printf '\002' >"$pkg/1.90-1.91/STEP.TXT.UPD"
  build_patch "$pkg" "$work/steps.exe"
  make_game "$game" 1.85
  run_to_the_end "$work/steps.exe"
  check "version folder after steps: exit code" "$PATCH_RC" "0"
  check "version folder after steps: its file written" "$(tr -d '\r' <"$game/VFOLDER.TXT")" "from the 1.85 folder"
  check "version folder after steps: no delta taken for a whole file" \
    "$(cd "$game" && ls | LC_ALL=C sort | tr '\n' ' ')" "OrvaneEmberline.exe VFOLDER.TXT "
  remove_game_key
  rm -rf "$work"
}

addon_run_tests
