# A write into the game folder fails: the player is told why, in the
# prompt below its own text and in the running text, with the file's
# shown name (never its temporary name).

write_cause_tests() {
  local work=$E2E_WORK/write_causes
  rm -rf "$work"
  mkdir -p "$work/old/DATA" "$work/new/DATA"
  cp "$E2E_BUILD/fakegame_1_85.exe" "$work/old/OrvaneEmberline.exe"
  cp "$E2E_BUILD/fakegame_1_91.exe" "$work/new/OrvaneEmberline.exe"
  head -c 300000 /dev/urandom >"$work/old/DATA/MAP.DAT"
  { head -c 150000 "$work/old/DATA/MAP.DAT"; printf 'ember'; tail -c 149995 "$work/old/DATA/MAP.DAT"; } \
    >"$work/new/DATA/MAP.DAT"
  "$E2E_ORVPACK" diff "$work/old" "$work/new" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  build_patch "$work/pkg" "$work/patch.exe"
  local game=$work/game prompt

  # case | what stands at the map's temporary name | the cause told
  local cases=(
    "in use|a file another program holds|The file is in use by another program. Close that program and choose Retry."
    "in the way|a folder|Another file or a folder is in the way."
  )
  local entry name what cause
  for entry in "${cases[@]}"; do
    IFS='|' read -r name what cause <<<"$entry"
    install_copy "$work/old" "$game"
    if [ "$name" = "in use" ]; then
      : >"$game/DATA/MAP.DAT.tmp"
      hold_file "$game/DATA/MAP.DAT.tmp"
    else
      mkdir -p "$game/DATA/MAP.DAT.tmp/inside"
    fi
    launch_patch "$work/patch.exe"
    prompt=$(robot box --text "Error found in file" --press 3 --timeout 60000)
    DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 60000)
    wait_patch
    [ "$name" = "in use" ] && release_file
    check "write cause $name: the prompt says why" "$(field text "$prompt")" \
      "Error found in file DATA\\\\MAP.DAT (00000000!=00000001)\\r\\n$cause"
    check_contains "write cause $name: the running text says why" "$(field log "$DIALOG")" "\\r\\n$cause\\r\\n"
    check "write cause $name: exit code" "$PATCH_RC" "1"
    check "write cause $name: the map is untouched" "$(cmp -s "$game/DATA/MAP.DAT" "$work/old/DATA/MAP.DAT" && echo old)" "old"
  done
  remove_game_key
  rm -rf "$work"
}

write_cause_tests
