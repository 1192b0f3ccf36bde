# A player ends the progress dialog while the patch runs: the run asks first,
# and a confirmed cancel stops it before it changes another file, says so in
# a box and ends with exit code 2; running the patch again finishes it. The
# patch is made with orvpack diff from the sample's two game folders.

CANCEL_QUESTION='Do you want to stop the patch now?'
CANCELLED_BOX='Orvane patch 1.91 was cancelled before it was finished.\r\nRun the patch again to finish it.'

# Files the patcher writes beside its targets; none may be left after a cancel.
leftovers() {
  (cd "$1" && find . -type f \( -iname '*.tmp' -o -iname '*.upd' \) | LC_ALL=C sort | tr '\n' ' ')
}

# The path (with slashes) of the target of the Nth delta that changes its
# file, in the order the patcher applies them (upper case, backslashes,
# code units); unchanged files have 25-byte deltas.
nth_changed_delta() {
  local pkg=$1 n=$2
  (cd "$pkg/1.85-1.91" && find . -type f -size +25c | sed 's|^\./||; s|\.UPD$||' |
    awk '{ key = toupper($0); gsub("/", "\\", key); print key "\t" $0 }' | LC_ALL=C sort | cut -f2 | sed -n "${n}p")
}

cancel_tests() {
  local work=$E2E_WORK/cancel
  rm -rf "$work"
  mkdir -p "$work"
  "$ORVANE_ROOT/build/host/sample_game" "$work/out" --seed 11 >/dev/null
  "$E2E_ORVPACK" diff "$work/out/game-1.85" "$work/out/game-1.91" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  build_patch "$work/pkg" "$work/patch.exe"
  local game=$work/game old=$work/out/game-1.85 new=$work/out/game-1.91
  local prompt confirm box dialog first last

  # Closed during the verification, at the prompt about a damaged first file;
  # the last file is damaged too. Confirmed: the prompt is answered with
  # Ignore, and still the verification does not count as passed, the last
  # file is never looked at, and nothing is patched.
  install_copy "$old" "$game"
  first=$(head -1 "$work/pkg/CRC/1.85/CRC.CRC" | cut -d' ' -f1)
  last=$(tail -1 "$work/pkg/CRC/1.85/CRC.CRC" | cut -d' ' -f1)
  printf 'x' >>"$game/${first//\\//}"
  printf 'x' >>"$game/${last//\\//}"
  rm -rf "$work/before"
  cp -r "$game" "$work/before"
  launch_patch "$work/patch.exe"
  prompt=$(robot box --text "Error found in file" --timeout 60000)
  robot close >/dev/null
  confirm=$(robot box --text "$CANCEL_QUESTION" --press 6 --timeout 30000)
  robot box --text "Error found in file" --press 5 --timeout 30000 >/dev/null
  box=$(robot box --press 1 --timeout 30000)
  wait_patch
  check "cancel in verification: the prompt was about the first file" \
    "$(field text "$prompt" | sed 's/ (.*//')" "Error found in file ${first//\\/\\\\}"
  check "cancel in verification: the question" "$(field text "$confirm")" \
    "$CANCEL_QUESTION\\r\\nFiles already updated stay updated. Run the patch again later to finish it."
  check "cancel in verification: question buttons" "$(field buttons "$confirm")" "6,7"
  check "cancel in verification: No is the default" "$(field default "$confirm")" "7"
  check "cancel in verification: question icon" "$(field icon "$confirm")" "question"
  check "cancel in verification: question over the dialog" "$(field owner "$confirm")" \
    "Orvane: Updating version 1.85 to version 1.91..."
  check "cancel in verification: the box after the prompt says cancelled" "$(field text "$box")" "$CANCELLED_BOX"
  check "cancel in verification: the box stands alone" "$(field owner "$box")" "none"
  check "cancel in verification: exit code" "$PATCH_RC" "2"
  check "cancel in verification: game as it was" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/before")" "same"

  # Answered No: the run goes on. Another program holds the temporary file of
  # the second changed file, so its rebuild fails and the delta pass waits at
  # a prompt; the player closes the window there, says No, the file is let go
  # and Retry finishes the run.
  local held
  held=$(nth_changed_delta "$work/pkg" 2)
  install_copy "$old" "$game"
  : >"$game/$held.tmp"
  hold_file "$game/$held.tmp"
  launch_patch "$work/patch.exe"
  prompt=$(robot box --text "Error found in file" --timeout 60000)
  robot close >/dev/null
  confirm=$(robot box --text "$CANCEL_QUESTION" --press 7 --timeout 30000)
  release_file
  robot box --text "Error found in file" --press 4 --timeout 30000 >/dev/null
  dialog=$(robot dialog --wait-enabled --press-ok --timeout 60000)
  wait_patch
  check "cancel answered no: asked" "$(field caption "$confirm")" "Orvane Patch"
  check_contains "cancel answered no: the run ends as usual" "$(field log "$dialog")" \
    "Orvane patch 1.91 has been applied successfully."
  check "cancel answered no: exit code" "$PATCH_RC" "0"
  check "cancel answered no: game is 1.91" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new")" "same"

  # Closed during the delta pass, at the prompt about the held file: the
  # first changed file is patched, the held one and the rest are not, and
  # nothing is left beside them. The next run finishes the patch.
  local patched
  patched=$(nth_changed_delta "$work/pkg" 1)
  install_copy "$old" "$game"
  : >"$game/$held.tmp"
  hold_file "$game/$held.tmp"
  launch_patch "$work/patch.exe"
  prompt=$(robot box --text "Error found in file" --timeout 60000)
  robot close >/dev/null
  confirm=$(robot box --text "$CANCEL_QUESTION" --press 6 --timeout 30000)
  release_file
  robot box --text "Error found in file" --press 4 --timeout 30000 >/dev/null
  box=$(robot box --press 1 --timeout 30000)
  wait_patch
  check "cancel in deltas: box" "$(field text "$box")" "$CANCELLED_BOX"
  check "cancel in deltas: exit code" "$PATCH_RC" "2"
  check "cancel in deltas: first changed file patched" "$(cmp -s "$game/$patched" "$new/$patched" && echo new)" "new"
  check "cancel in deltas: the held file untouched" "$(cmp -s "$game/$held" "$old/$held" && echo old)" "old"
  check "cancel in deltas: the executable untouched" \
    "$(cmp -s "$game/OrvaneEmberline.exe" "$old/OrvaneEmberline.exe" && echo old)" "old"
  check "cancel in deltas: nothing left beside the files" "$(leftovers "$game")" ""
  run_to_the_end "$work/patch.exe"
  check "cancel in deltas: the next run succeeds" "$PATCH_RC" "0"
  check "cancel in deltas: the next run finishes the game" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new")" "same"

  # Escape at the final window ends it, as OK does.
  install_copy "$old" "$game"
  launch_patch "$work/patch.exe"
  robot dialog --wait-enabled >/dev/null
  dialog=$(robot key escape)
  wait_patch
  check "escape at the end: exit code" "$PATCH_RC" "0"
  check "escape at the end: the window is gone" "$(robot gone --timeout 10000 && echo gone)" "gone"

  remove_game_key
  rm -rf "$work"
}

cancel_tests

# The large sample, whose 180 MB map takes a while to rebuild: while it is
# rebuilt the window answers (it is served inside the long delta), and
# Escape then cancels the rebuild itself. The map keeps its old bytes,
# nothing is left beside it, and the next run finishes the patch.
cancel_large_tests() {
  local work=$E2E_WORK/cancel_large
  rm -rf "$work"
  mkdir -p "$work"
  "$ORVANE_ROOT/build/host/sample_game" "$work/out" --large >/dev/null
  "$E2E_ORVPACK" diff "$work/out/game-1.85" "$work/out/game-1.91" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  build_patch "$work/pkg" "$work/patch.exe"
  local game=$work/game old=$work/out/game-1.85 new=$work/out/game-1.91
  local map=MAPS/EMBERLINE.MAP final_size partial confirm dialog box
  final_size=$(stat -c %s "$new/$map")
  install_copy "$old" "$game"
  launch_patch "$work/patch.exe"
  robot status 'MAPS\EMBERLINE.MAP' --timeout 120000 >/dev/null
  check "long delta: the window answers while the map is rebuilt" "$(field answered "$(robot ping --timeout 60000)")" "yes"
  partial=$(stat -c %s "$game/$map.tmp" 2>/dev/null || echo 0)
  check "long delta: the map was still being rebuilt" "$([ "$partial" -lt "$final_size" ] && echo yes)" "yes"
  robot dialog --wait-enabled --press-ok --timeout 120000 >/dev/null
  wait_patch

  # Escape pressed the moment the status line names the map.
  install_copy "$old" "$game"
  launch_patch "$work/patch.exe"
  robot key escape --when-status 'MAPS\EMBERLINE.MAP' --timeout 120000 >/dev/null
  confirm=$(robot box --text "$CANCEL_QUESTION" --timeout 60000)
  dialog=$(robot dialog)
  robot box --text "$CANCEL_QUESTION" --press 6 >/dev/null
  box=$(robot box --press 1 --timeout 60000)
  wait_patch
  check "long delta: Escape asks" "$(field buttons "$confirm")" "6,7"
  # The status line counts every file the run checks, rebuilds and writes.
  local files
  files=$(( $(wc -l <"$work/pkg/CRC/1.85/CRC.CRC") + $(find "$work/pkg/1.85-1.91" "$work/pkg/ALL" -type f | wc -l) ))
  check "long delta: asked while the map was rebuilt" "$(field status "$dialog" | sed 's/^File [0-9]* of //')" \
    "$files: MAPS\\\\EMBERLINE.MAP"
  local bar
  bar=$(field bar "$dialog")
  check "long delta: the bar is on its way" "$([ "$bar" -gt 0 ] && [ "$bar" -lt 1000 ] && echo yes)" "yes"
  check "long delta: box" "$(field text "$box")" "$CANCELLED_BOX"
  check "long delta: exit code" "$PATCH_RC" "2"
  check "long delta: the map keeps its old bytes" "$(cmp -s "$game/$map" "$old/$map" && echo old)" "old"
  check "long delta: nothing left beside the files" "$(leftovers "$game")" ""
  run_to_the_end "$work/patch.exe"
  check "long delta: the bar is full at the end" "$(field bar "$DIALOG")" "1000"
  check "long delta: the status line is cleared" "$(field status "$DIALOG")" ""
  check "long delta: the next run succeeds" "$PATCH_RC" "0"
  check "long delta: the next run finishes the game" "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new")" "same"
  remove_game_key
  rm -rf "$work"
}

cancel_large_tests
