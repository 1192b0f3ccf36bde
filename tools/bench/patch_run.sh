#!/usr/bin/env bash
# The whole patch run under Wine on the large sample game (1.85 to 1.91, the
# verification of the installed game included) against cp -r of the 1.91 game
# folder on the same disk, against the run's floor (a trivial box program's
# start and exit, cat of the old folder, dd of the bytes the patch writes)
# and against the native pipeline a user could script (cksum of the old
# files, xdelta3 -d of each changed file, cksum of the new ones), all taking
# turns in this one run, and where the run's time goes. (tools/bench/startup.sh times the start-up itself against a
# trivial program.)
#   BENCH_RUNS=5 BENCH_POLL_MS=5 bash tools/bench/patch_run.sh
#
# Times are wall clock from the moment the shell starts `wine` (bash's
# EPOCHREALTIME) to what the robot sees, polling every BENCH_POLL_MS: the
# window visible, the first file of each kind of work in the status line,
# OK enabled (the run is over). The robot presses OK as soon as it is
# enabled; "exit" is when the shell sees the patch process end after that.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${BENCH_RUNS:-5}
POLL=${BENCH_POLL_MS:-5}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack sample_game >/dev/null
cmake --build build/win32 -j2 --target OrvanePatch robot bench_trivial_box >/dev/null
ROBOT=build/win32/robot.exe

WORK=$(mktemp -d "$ROOT/build/bench-patch.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { [ -n "${BENCH_KEEP:-}" ] || rm -rf "$WORK"; wine_down; }
trap cleanup EXIT

echo "patch run bench: the large sample game in $WORK"
build/host/sample_game "$WORK/sample" --large >/dev/null
build/host/orvpack build "$WORK/sample/package" -o "$WORK/patch.exe" --stub build/win32/OrvanePatch.exe >/dev/null
GAME=$WORK/game
GAME_BYTES=$(du -sb "$WORK/sample/game-1.91" | cut -f1)
GAME_FILES=$(find "$WORK/sample/game-1.91" -type f | wc -l)
mkdir -p "$WORK/run" "$GAME"
wine_up
wine reg add 'HKLM\Software\Quillstone\Orvane' /v MAIN /t REG_SZ /d "$(wine_path "$GAME")" /f >/dev/null 2>&1

calc() { awk "BEGIN { printf \"%.3f\", $* }"; }

# start_trace NAME: starts the robot's trace of the progress dialog into
# $WORK/NAME.trace and returns once it watches.
start_trace() {
  TRACE=$WORK/$1.trace
  : >"$TRACE"
  wine "$ROBOT" trace --poll "$POLL" --press-ok --timeout 600000 </dev/null >"$TRACE" 2>/dev/null &
  TRACE_PID=$!
  local i
  for i in $(seq 1 400); do grep -q '^watching' "$TRACE" && return 0; sleep 0.05; done
  echo "patch run bench: the robot did not start" >&2
  exit 1
}

# The whole files' names as the status line shows them (robot-escaped).
ALL_NAMES=$WORK/all-names.txt
(cd "$WORK/sample/package/ALL" && find . -type f | sed 's#^\./##' | tr 'a-z' 'A-Z' | sed 's#/#\\\\#g') >"$ALL_NAMES"

# phases TRACE: the Unix times at which the robot saw the window, the first
# file checked, the status line emptied after the checks (space check), the
# first delta target, the first whole file and OK enabled; "-" when unseen.
phases() {
  tr -d '\r' <"$1" | awk -v names="$ALL_NAMES" '
    BEGIN { while ((getline n < names) > 0) whole[n] = 1; v = c = s = d = w = e = "-" }
    /^visible: / { v = $2 }
    /^done: / { e = $2 }
    /^status: / {
      text = substr($0, length($1) + length($2) + 3)
      sub(/^File [0-9]+ of [0-9]+: /, "", text)  # the count of files before the text
      if (text ~ /^Checking file /) { if (c == "-") c = $2 }
      else if (text == "") {
        if (c != "-" && s == "-") s = $2
        # The line is painted at most every 40 ms: a copy pass quicker than
        # that shows no name of its own, and the delta pass ends when the
        # line leaves its last name.
        else if (d != "-" && w == "-") w = $2
      }
      else if (text in whole) { if (w == "-") w = $2 }
      else if (d == "-") d = $2
    }
    END { print v, c, s, d, w, e }'
}

# slowest TRACE: the files the status line showed longest, with seconds.
slowest() {
  tr -d '\r' <"$1" | awk '
    /^status: |^done: / { if (name != "") printf "%.3f %s\n", $2 - at, name; at = $2
                          name = substr($0, length($1) + length($2) + 3); if (name == "") name = "(status line empty)" }' |
    sort -rg | awk -v n="$2" 'NR <= n'
}

# since A B: seconds from A to B, or "-".
since() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else calc "$2 - $1"; fi; }

# What the native pipeline works from: an xdelta3 delta of each file that
# changes, and the files new in 1.91; NEW_BYTES is what the patch writes.
mkdir -p "$WORK/xdelta"
python3 - "$WORK/sample/game-1.85" "$WORK/sample/game-1.91" >"$WORK/changes.txt" <<'PY'
import os, sys
old, new = sys.argv[1], sys.argv[2]
def files(root):
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            out[os.path.relpath(path, root).lower()] = os.path.relpath(path, root)
    return out
a, b = files(old), files(new)
for key, rel in sorted(b.items()):
    if key not in a:
        print("new", rel)
    elif open(os.path.join(old, a[key]), "rb").read() != open(os.path.join(new, rel), "rb").read():
        print("changed", a[key], rel)
for key, rel in sorted(a.items()):
    if key not in b:
        print("gone", rel)
PY
NEW_BYTES=0
i=0
while read -r kind rel other; do
  i=$((i + 1))
  case $kind in
    changed)
      xdelta3 -e -f -s "$WORK/sample/game-1.85/$rel" "$WORK/sample/game-1.91/$other" "$WORK/xdelta/$i.vcdiff"
      NEW_BYTES=$((NEW_BYTES + $(stat -c %s "$WORK/sample/game-1.91/$other"))) ;;
    new) NEW_BYTES=$((NEW_BYTES + $(stat -c %s "$WORK/sample/game-1.91/$rel"))) ;;
  esac
done <"$WORK/changes.txt"

# native_pipeline DIR: DIR (a copy of 1.85) becomes 1.91 the way a script would do it.
native_pipeline() {
  local dir=$1 i=0 kind rel other
  find "$dir" -type f -exec cksum {} + >/dev/null
  while read -r kind rel other; do
    i=$((i + 1))
    case $kind in
      changed) xdelta3 -d -f -s "$dir/$rel" "$WORK/xdelta/$i.vcdiff" "$dir/$rel.new" && mv "$dir/$rel.new" "$dir/$rel" ;;
      new) mkdir -p "$(dirname "$dir/$rel")" && cp "$WORK/sample/game-1.91/$rel" "$dir/$rel" ;;
      gone) rm -f "$dir/$rel" ;;
    esac
  done <"$WORK/changes.txt"
  find "$dir" -type f -exec cksum {} + >/dev/null
}

# The floor's first part: Wine starting a program that shows a box, and its exit.
trivial_box_seconds() {
  local s=$EPOCHREALTIME
  wine build/win32/bench_trivial_box.exe >/dev/null 2>&1 &
  local pid=$!
  wine "$ROBOT" box --press 1 --timeout 60000 >/dev/null 2>&1 || true
  wait "$pid" || true
  calc "$EPOCHREALTIME - $s"
}

floor_times=() box_times=() cat_times=() dd_times=() pipe_times=()
cp_times=() ok_times=() exit_times=() window_times=()
setup_times=() verify_times=() space_times=() delta_times=() copy_times=()
for run in $(seq "$RUNS"); do
  rm -rf "$WORK/copy"
  sync
  s=$EPOCHREALTIME
  cp -r "$WORK/sample/game-1.91" "$WORK/copy"
  e=$EPOCHREALTIME
  cp_times+=("$(calc "$e - $s")")
  rm -rf "$WORK/copy"

  rm -rf "$GAME"
  cp -r "$WORK/sample/game-1.85" "$GAME"
  sync
  start_trace "patch-$run"
  START=$EPOCHREALTIME
  rc=0
  (cd "$WORK/run" && exec wine "$WORK/patch.exe" >/dev/null 2>&1) || rc=$?
  e=$EPOCHREALTIME
  wait "$TRACE_PID" || true
  if [ "$rc" -ne 0 ] || [ "$(python3 tests/wine/e2e/same_tree.py "$GAME" "$WORK/sample/game-1.91")" != same ]; then
    echo "patch run bench: run $run did not bring the game to 1.91 (exit code $rc)" >&2
    cat "$TRACE" >&2
    exit 1
  fi
  exit_times+=("$(calc "$e - $START")")

  # The floor and the native pipeline, in the same round.
  b=$(trivial_box_seconds)
  s=$EPOCHREALTIME
  find "$WORK/sample/game-1.85" -type f -exec cat {} + >/dev/null
  c=$(calc "$EPOCHREALTIME - $s")
  s=$EPOCHREALTIME
  dd if=/dev/zero of="$WORK/dd.bin" bs=1M count=$(((NEW_BYTES + 1048575) >> 20)) status=none
  d=$(calc "$EPOCHREALTIME - $s")
  rm -f "$WORK/dd.bin"
  box_times+=("$b") cat_times+=("$c") dd_times+=("$d") floor_times+=("$(calc "$b + $c + $d")")
  rm -rf "$WORK/pipe"
  cp -r "$WORK/sample/game-1.85" "$WORK/pipe"
  sync
  s=$EPOCHREALTIME
  native_pipeline "$WORK/pipe"
  pipe_times+=("$(calc "$EPOCHREALTIME - $s")")
  if [ "$run" = 1 ] && [ "$(python3 tests/wine/e2e/same_tree.py "$WORK/pipe" "$WORK/sample/game-1.91")" != same ]; then
    echo "patch run bench: the native pipeline did not make 1.91" >&2
    exit 1
  fi
  read -r v c sp d w okAt < <(phases "$TRACE")
  LAST_TRACE=$TRACE
  window_times+=("$(since "$START" "$v")")
  ok_times+=("$(since "$START" "$okAt")")
  setup_times+=("$(since "$v" "$c")")
  verify_times+=("$(since "$c" "$sp")")
  space_times+=("$(since "$sp" "$d")")
  delta_times+=("$(since "$d" "$w")")
  copy_times+=("$(since "$w" "$okAt")")
done

median() { printf '%s\n' "$@" | { grep -v '^-$' || true; } | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { printf '%s\n' "$@" | { grep -v '^-$' || true; } | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }
row() {
  local name=$1
  shift
  printf '%-44s %9s   %s\n' "$name" "$(median "$@")" "$(spread "$@")"
}

CP=$(median "${cp_times[@]}")
OK=$(median "${ok_times[@]}")
EXIT=$(median "${exit_times[@]}")

printf '\n== whole patch run, large sample (1.91: %d files, %d bytes); median of %d, robot polling every %d ms ==\n' \
  "$GAME_FILES" "$GAME_BYTES" "$RUNS" "$POLL"
printf '%-44s %9s   %s\n' "" "seconds" "min..max"
row "cp -r of the 1.91 game folder" "${cp_times[@]}"
row "patch: start to OK enabled (run over)" "${ok_times[@]}"
row "patch: start to exit (robot presses OK)" "${exit_times[@]}"
# Ratios pair by pair too: each run's cp and patch ran one after the other.
pair_ratios=()
for i in "${!cp_times[@]}"; do
  [ "${ok_times[$i]}" = - ] || pair_ratios+=("$(calc "${ok_times[$i]} / ${cp_times[$i]}")")
done
printf 'patch run / cp -r: %s to OK enabled, %s to exit (medians); pair by pair to OK enabled %s (%s)\n' \
  "$(calc "$OK / $CP")" "$(calc "$EXIT / $CP")" "$(median "${pair_ratios[@]}")" "$(spread "${pair_ratios[@]}")"
echo "(goal: patch run <= 1.2 x cp -r)"
FLOOR=$(median "${floor_times[@]}")
PIPE=$(median "${pipe_times[@]}")
row "floor: box start+exit + cat old + dd new" "${floor_times[@]}"
row "  trivial box program, start to exit" "${box_times[@]}"
row "  cat of the 1.85 folder" "${cat_times[@]}"
row "  dd of the $NEW_BYTES bytes the patch writes" "${dd_times[@]}"
row "native cksum + xdelta3 -d + cksum" "${pipe_times[@]}"
printf 'patch run (to exit) / floor: %s (goal <= 1.3); / native pipeline: %s (goal <= 0.8)\n' \
  "$(calc "$EXIT / $FLOOR")" "$(calc "$EXIT / $PIPE")"
echo "where the run goes (seconds between what the robot saw):"
row "  start to progress window visible" "${window_times[@]}"
row "  window to first file checked" "${setup_times[@]}"
row "  verification of 1.85" "${verify_times[@]}"
row "  space check" "${space_times[@]}"
row "  delta pass" "${delta_times[@]}"
row "  copy passes to OK enabled" "${copy_times[@]}"
echo "files the status line showed longest (last run, seconds):"
slowest "$LAST_TRACE" 6 | sed 's/\\\\/\\/g; s/^/  /'
