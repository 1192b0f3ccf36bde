#!/usr/bin/env bash
# The long proof by killing: patches made by `orvpack diff` (the sample game
# plus the files of tests/wine/e2e/kill_folders.py, one step and a two-step
# chain) are killed under Wine at random instants spread over the whole run
# (once, or twice in a row), then run again; every rerun must succeed and
# leave the new version byte for byte, names spelled as before.
#   KILL_RUNS=200 KILL_LARGE_RUNS=24 KILL_SEED=1 bash tools/bench/kill_campaign.sh
# Prints, for each game, the kills by where they landed (nothing changed yet,
# part patched, scratch files present, work done) and the failed reruns and
# differing folders, which must both be 0. Exit code 1 when one is not.
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${KILL_RUNS:-200}
LARGE_RUNS=${KILL_LARGE_RUNS:-24}
RANDOM=${KILL_SEED:-1}
cd "$ROOT"
# A prefix of its own, so that make test can run beside it.
export WINEPREFIX=${KILL_WINEPREFIX:-$ROOT/build/wineprefix-kill}
source tests/wine/wine-env.sh
source tests/wine/e2e/lib.sh
source tests/wine/e2e/kill_lib.sh
E2E_WORK=$ROOT/build/kill-campaign
trap wine_down EXIT
wine_up || exit 1

# where_killed GAME OLD NEW: nothing (no file changed), partial, scratch
# (a .tmp or .UPD beside a file) or done (every file at the new version).
where_killed() {
  python3 - "$@" <<'PY'
import os, sys
game, old, new = sys.argv[1:4]
def files(root):
    out = {}
    for folder, _, names in os.walk(root):
        for n in names:
            p = os.path.join(folder, n)
            out[os.path.relpath(p, root).lower()] = p
    return out
g, o, n = files(game), files(old), files(new)
if any(k.endswith((".tmp", ".upd")) and k not in n for k in g):
    print("scratch"); sys.exit()
read = lambda p: open(p, "rb").read()
same = lambda a, b: set(a) == set(b) and all(read(a[k]) == read(b[k]) for k in a)
print("nothing" if same(g, o) else "done" if same(g, n) else "partial")
PY
}

# campaign NAME RUNS SAMPLE_ARGS...
campaign() {
  local name=$1 runs=$2 work=$E2E_WORK/$1
  shift 2
  make_kill_folders "$work" "$@"
  local game=$E2E_WORK/game
  # The length of a whole run, to the moment its OK button is enabled.
  install_copy "$work/1.85" "$game"
  local start=$EPOCHREALTIME
  launch_patch "$work/patch.exe"
  robot dialog --wait-enabled --timeout 600000 >/dev/null
  local span
  span=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
  kill_patch
  local i failed=0 differing=0 kills=0 patch old
  declare -A landed=([nothing]=0 [partial]=0 [scratch]=0 [done]=0)
  for i in $(seq 1 "$runs"); do
    # One run in four is the two-step chain, one in five is killed twice.
    patch=$work/patch.exe
    [ $((i % 4)) = 0 ] && patch=$work/chain.exe
    old=$work/1.85
    install_copy "$old" "$game"
    local times=1
    [ $((i % 5)) = 0 ] && times=2
    local k
    for k in $(seq 1 $times); do
      local at=$((RANDOM * 32768 + RANDOM))
      at=$((at % (span + 1)))
      kill_at "$game" "$patch" "after:$(awk -v m="$at" 'BEGIN { printf "%.3f", m / 1000 }')"
      kills=$((kills + 1))
      local where
      where=$(where_killed "$game" "$old" "$work/1.91")
      landed[$where]=$((landed[$where] + 1))
    done
    run_to_the_end "$patch"
    if [ "$PATCH_RC" != 0 ] || [[ "$(field log "$DIALOG")" != *"has been applied successfully."* ]]; then
      failed=$((failed + 1))
      echo "  $name run $i: rerun failed (exit $PATCH_RC): $(field log "$DIALOG")"
    fi
    local same
    same=$(python3 "$E2E_HERE/same_tree.py" "$game" "$work/1.91" --names-of "$old")
    if [ "$same" != same ]; then
      differing=$((differing + 1))
      echo "  $name run $i: $same" | head -3
    fi
  done
  printf 'kill campaign, %s: %d runs, %d kills over %d ms runs (nothing changed yet %d, part patched %d, inside a file %d, work done %d); %d failed reruns, %d folders differing from the new version\n' \
    "$name" "$runs" "$kills" "$span" "${landed[nothing]}" "${landed[partial]}" "${landed[scratch]}" "${landed[done]}" \
    "$failed" "$differing"
  TOTAL_BAD=$((TOTAL_BAD + failed + differing))
  rm -rf "$work" "$game"
}

TOTAL_BAD=0
[ "$RUNS" -gt 0 ] && campaign default "$RUNS" --seed 21
[ "$LARGE_RUNS" -gt 0 ] && campaign large "$LARGE_RUNS" --large
remove_game_key
[ "$TOTAL_BAD" -eq 0 ]
