# Real data that nobody on this project wrote: two published versions of a
# Debian package, laid out as installed games by tools/realdata/fetch.sh.
# orvpack diff and build make the patch, the patch run under Wine brings the
# old folder to the new one byte for byte, and orvpack verify agrees. Pairs
# found in the cache run; a pair neither cached nor fetchable because no
# repository can be reached is skipped with a note and counts neither way. Any
# other fetch failure (a repository that answers but a download or unpacking
# that fails) is a failed test: it would otherwise hide a broken set-up.

# realdata_pair DIR: one cached pair (old/, new/, READY).
realdata_pair() {
  local dir=$1 name package old new oldGame newGame
  name=$(basename "$dir")
  read -r package old new oldGame newGame <"$dir/READY"
  local work=$E2E_WORK/realdata
  rm -rf "$work"
  mkdir -p "$work"
  echo "real data: $package $old ($oldGame) to $new ($newGame)"

  "$E2E_ORVPACK" diff "$dir/old" "$dir/new" --from "$oldGame" --to "$newGame" -o "$work/pkg" \
    >"$work/diff.out" 2>&1
  check "$name: orvpack diff exit code" "$?" "0"
  build_patch "$work/pkg" "$work/patch.exe"
  check "$name: orvpack build exit code" "$?" "0"

  make_game "$work/game" "$oldGame"
  cp -r "$dir/old/." "$work/game/"
  launch_patch "$work/patch.exe"
  # Rebuilding a few hundred megabytes under Wine takes longer than the sample game.
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 900000)
  wait_patch
  check_contains "$name: patch run outcome" "$(field log "$DIALOG")" \
    "Orvane patch $newGame has been applied successfully."
  check "$name: patch run exit code" "$PATCH_RC" "0"
  check "$name: patched game equals the new version" \
    "$(python3 "$E2E_HERE/same_tree.py" "$work/game" "$dir/new")" "same"
  "$E2E_ORVPACK" verify "$work/patch.exe" "$work/game" >"$work/verify.out" 2>&1
  check "$name: orvpack verify of the patched game" "$?" "0"
  remove_game_key
  rm -rf "$work"
}

realdata_tests() {
  local cache=${ORVANE_REALDATA_CACHE:-$ORVANE_ROOT/build/realdata-cache}
  mkdir -p "$E2E_WORK"
  # What is downloaded, and how much, is said before the download starts.
  bash "$ORVANE_ROOT/tools/realdata/fetch.sh" 2> >(tee "$E2E_WORK/realdata-fetch.log" |
    grep --line-buffered -E 'to download|downloading' >&2)
  local fetched=$? ran=0 ready
  wait $! 2>/dev/null
  for ready in "$cache"/*/READY; do
    [ -f "$ready" ] || continue
    realdata_pair "$(dirname "$ready")"
    ran=$((ran + 1))
  done
  if [ "$fetched" -ne 0 ]; then
    local why
    why=$(grep -v ': cached (' "$E2E_WORK/realdata-fetch.log" | tail -1)
    # A download that fails says nothing about the patcher: it is told, not
    # counted, and the pairs already in the cache have run above.
    if [ "$fetched" -eq 3 ]; then
      echo "SKIP real data: $([ "$ran" -eq 0 ] && echo "no cached pair in $cache and" || echo "some pairs:")" \
        "the package repository cannot be reached (${why#realdata: })"
    else
      check "real data: fetching the pairs (${why#realdata: })" "$fetched" "0"
    fi
  fi
}

realdata_tests
