# Patches made by `orvpack diff` from two game folders (and a two-step chain
# through a middle version), killed at instants spread over the whole run and
# run again: every rerun finishes the patch, and the game equals the new
# version byte for byte, names spelled as before. tools/bench/kill_campaign.sh
# (make kill-campaign) kills at hundreds of random instants.
source "$E2E_HERE/kill_lib.sh"

kill_run_tests() {
  local work=$E2E_WORK/kill
  make_kill_folders "$work" --seed 11
  local changed first middle last
  changed=$(changed_files "$work/1.85" "$work/1.91")
  first=$(printf '%s\n' "$changed" | head -1)
  middle=$(printf '%s\n' "$changed" | sed -n "$(( $(printf '%s\n' "$changed" | wc -l) / 2 ))p")
  last=$(printf '%s\n' "$changed" | tail -1)
  check "the patch changes the mixed-case file" "$(printf '%s\n' "$changed" | grep -c '^DATA/MixedCase.Txt$')" "1"

  local old=$work/1.85 new=$work/1.91 patch=$work/patch.exe
  kill_then_finish "killed at the start" "$patch" "$old" "$new" "after:0"
  kill_then_finish "killed while verifying" "$patch" "$old" "$new" "after:0.15"
  kill_then_finish "killed with the first delta copy written" "$patch" "$old" "$new" \
    "exists:$(scratch_name "$first" .UPD)"
  kill_then_finish "killed inside the swap's delta" "$patch" "$old" "$new" "exists:DATA/SWAP.BIN.tmp"
  kill_then_finish "killed after the swap was replaced" "$patch" "$old" "$new" "changed:DATA/Swap.Bin"
  kill_then_finish "killed after the removal" "$patch" "$old" "$new" "gone:DATA/Obsolete.bin"
  kill_then_finish "killed after the last delta" "$patch" "$old" "$new" "changed:$last"
  kill_then_finish "killed inside a whole file" "$patch" "$old" "$new" "exists:NEWDIR/SUB"
  kill_then_finish "killed after the executable was replaced" "$patch" "$old" "$new" "changed:OrvaneEmberline.exe"
  kill_then_finish "killed twice" "$patch" "$old" "$new" "changed:$first" "changed:$middle"

  # The two-step chain: killed in each step, and in the copy of the file the
  # middle version adds.
  local chain=$work/chain.exe
  kill_then_finish "chain killed in its first step" "$chain" "$old" "$new" "changed:DATA/Swap.Bin"
  kill_then_finish "chain killed in its second step, then in the whole files" "$chain" "$old" "$new" \
    "changed:$last" "exists:DATA/MIDDLE.BIN.tmp"
  kill_then_finish "chain from the middle version killed" "$chain" "$work/1.88" "$new" "changed:DATA/MixedCase.Txt"

  # After the swap was replaced, the rerun passed it over: orvpack agrees.
  "$E2E_ORVPACK" verify "$patch" "$E2E_WORK/kill-game" >/dev/null 2>&1
  check "orvpack verify of the game finished by a rerun" "$?" "0"
  rm -rf "$work" "$E2E_WORK/kill-game"
}

# The large sample: killed inside the rebuild of its 180 MB map.
kill_large_tests() {
  local work=$E2E_WORK/kill-large
  make_kill_folders "$work" --large
  kill_then_finish "large: killed inside the map's delta" "$work/patch.exe" "$work/1.85" "$work/1.91" \
    "grows:MAPS/EMBERLINE.MAP.tmp:1"
  remove_game_key
  rm -rf "$work" "$E2E_WORK/kill-game"
}

kill_run_tests
kill_large_tests
