# The faults a patch run must never show, each as a player would meet it,
# with patches made by `orvpack diff`: game files that are links to files
# outside the game folder, a game folder whose paths are as long as Windows
# allows (and one character longer), and a run whose failure the player
# told to ignore.
source "$E2E_HERE/kill_lib.sh"

safe_run_tests() {
  local work=$E2E_WORK/safe
  make_kill_folders "$work" --seed 12
  local old=$work/1.85 new=$work/1.91 patch=$work/patch.exe game=$E2E_WORK/safe-game

  # Links into a folder outside the game, read-only there, under names whose
  # letter case differs from the entries': a changed file, a removed file,
  # the executable (a whole file) and an unchanged file.
  local outside=$work/outside
  mkdir -p "$outside"
  install_copy "$old" "$game"
  cp "$old/DATA/MixedCase.Txt" "$outside/mixed.txt"
  cp "$old/DATA/Obsolete.bin" "$outside/obsolete.bin"
  cp "$old/OrvaneEmberline.exe" "$outside/game.exe"
  cp "$old/README.TXT" "$outside/readme.txt"
  chmod 444 "$outside"/*
  rm "$game/DATA/MixedCase.Txt" "$game/DATA/Obsolete.bin" "$game/OrvaneEmberline.exe" "$game/README.TXT"
  ln -s "$outside/mixed.txt" "$game/DATA/mixedcase.txt"
  ln -s "$outside/obsolete.bin" "$game/DATA/obsolete.BIN"
  ln -s "$outside/game.exe" "$game/OrvaneEmberline.exe"
  ln -s "$outside/readme.txt" "$game/Readme.txt"
  local before
  before=$(cd "$outside" && stat -c '%n %a %s %Y' * && md5sum *)
  launch_patch "$patch"
  local prompt
  prompt=$(robot box --timeout 5000)
  [ "$prompt" = "error: no message box" ] || kill_patch
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 60000)
  wait_patch
  check "links: no prompt" "$prompt" "error: no message box"
  check_contains "links: outcome" "$(field log "$DIALOG")" "has been applied successfully."
  check "links: exit code" "$PATCH_RC" "0"
  check "links: nothing outside the game folder changed" "$(cd "$outside" && stat -c '%n %a %s %Y' * && md5sum *)" "$before"
  check "links: the game equals the new version" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new")" "same"
  check "links: replaced links are files of the game folder, under their names" \
    "$(cd "$game" && stat -c '%n %F' DATA/mixedcase.txt OrvaneEmberline.exe)" \
    "$(printf 'DATA/mixedcase.txt regular file\nOrvaneEmberline.exe regular file')"
  check "links: the removed link is gone" "$(ls "$game/DATA" | grep -ci obsolete)" "0"

  # Paths as long as Windows allows: the longest path the run uses has 259
  # characters and the run succeeds; one character more and the run changes
  # nothing and names the path.
  local limit
  limit=$(python3 - "$work/pkg" <<'PY'
import os, sys
pkg = sys.argv[1]
longest, folders = 0, 0
for folder, _, names in os.walk(pkg):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), pkg).replace("/", "\\")
        top, _, rest = rel.partition("\\")
        if top == "CRC":
            for line in open(os.path.join(folder, name), "rb").read().split(b"\n"):
                if b" " in line:
                    longest = max(longest, len(line.split(b" ")[0]))
        elif top == "ALL":
            longest = max(longest, len(rest) + 4)  # REST.tmp
        elif "-" in top:
            longest = max(longest, len(rest))  # REST.UPD and REST without .UPD + .tmp
print(259 - longest)  # characters of the game folder with its backslash
PY
)
  local short="$E2E_WORK/long" deep folder
  rm -rf "$short"
  for extra in 0 1; do
    # Z: + the Unix path + the backslash the patcher adds.
    local want=$((limit + extra - 3)) path=$short
    while [ "${#path}" -lt "$want" ]; do
      local room=$((want - ${#path} - 1))
      # A long way to go is taken in parts that leave the last one a name of its own.
      [ "$room" -gt 200 ] && room=100
      path=$path/$(printf '%*s' "$room" '' | tr ' ' 'p')
    done
    check "long paths: the game folder has the length wanted" "${#path}" "$want"
    mkdir -p "${path%/*}"
    install_copy "$old" "$path"
    run_to_the_end "$patch"
    if [ "$extra" = 0 ]; then
      check_contains "long paths: 259 characters patch" "$(field log "$DIALOG")" "has been applied successfully."
      check "long paths: the game equals the new version" "$(python3 "$E2E_HERE/same_tree.py" "$path" "$new")" "same"
    else
      check_contains "long paths: 260 characters are refused" "$(field log "$DIALOG")" "is too long for Windows."
      check "long paths: refused exit code" "$PATCH_RC" "1"
      check "long paths: nothing changed" "$(python3 "$E2E_HERE/same_tree.py" "$path" "$old")" "same"
    fi
    rm -rf "$short"
  done

  # Ignore: a changed file is damaged and the player ignores every prompt.
  # The run checks the new version and reports the failure, and the game
  # still reads as 1.85: once the file is repaired, the next run finishes.
  install_copy "$old" "$game"
  local damaged box prompts=0
  damaged=$(changed_files "$old" "$new" | head -1)
  printf 'x' >>"$game/$damaged"
  launch_patch "$patch"
  while box=$(robot box --press 5 --timeout 8000) && [ "$box" != "error: no message box" ] && [ "$prompts" -lt 10 ]; do
    prompts=$((prompts + 1))
  done
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 60000)
  wait_patch
  check "ignore: the player ignored the check, the delta and the final check" "$([ "$prompts" -ge 3 ] && echo yes)" "yes"
  check_contains "ignore: the new version is checked" "$(field log "$DIALOG")" "Verifying Orvane, version 1.91..."
  check_contains "ignore: the outcome is a failure" "$(field log "$DIALOG")" "Error in file 1.85, phase 10."
  check "ignore: never said applied" "$(field log "$DIALOG" | grep -c 'applied successfully')" "0"
  check "ignore: exit code" "$PATCH_RC" "1"
  check "ignore: the game still reads as 1.85" \
    "$(cmp -s "$game/OrvaneEmberline.exe" "$old/OrvaneEmberline.exe" && echo yes)" "yes"
  cp "$old/$damaged" "$game/$damaged"
  run_to_the_end "$patch"
  check_contains "ignore: the next run finishes the patch" "$(field log "$DIALOG")" "has been applied successfully."
  check "ignore: the game equals the new version" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new")" "same"

  remove_game_key
  rm -rf "$work" "$game"
}

safe_run_tests
