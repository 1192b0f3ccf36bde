#!/usr/bin/env bash
# Games of real size under Wine, every figure measured side by side in this one run:
#   1. the verification's CRC-32 of a file of more than 4 GiB (the patcher's
#      own reader, under Wine) against GNU cksum on the same bytes;
#   2. a whole patch run on a game holding a sparse 3 GiB file that stays in
#      place and a 1.2 GiB file that changes, against its floor: a trivial
#      box program's start and exit, cat of the old folder, dd of the new bytes;
#   3. whole patch runs on games made by orvpack diff with 400, 2,000, 4,000
#      and 20,000 files (100 files a folder, one file in twenty changed).
#   BIG_BENCH_RUNS=2 BIG_BENCH_CRC_SIZE=4294971392 bash tools/bench/big_games.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${BIG_BENCH_RUNS:-2}
CRC_SIZE=${BIG_BENCH_CRC_SIZE:-4294971392}  # 4 GiB and 4 KiB
UNCHANGED=${BIG_BENCH_UNCHANGED:-3221225472}
CHANGED=${BIG_BENCH_CHANGED:-1288490188}
SCALES=${BIG_BENCH_SCALES:-400 2000 4000 20000}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack sample_game >/dev/null
cmake --build build/win32 -j2 --target OrvanePatch robot bench_crc_wine bench_trivial_box fakegame_1_85 \
  fakegame_1_91 >/dev/null

source tests/wine/wine-env.sh
source tests/wine/e2e/lib.sh
WORK=$(mktemp -d "$ROOT/build/bench-big.XXXXXX")
E2E_WORK=$WORK
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT
wine_up

calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { local s=$EPOCHREALTIME; "$@" >/dev/null; calc "$EPOCHREALTIME - $s"; }

# timed_run EXE: RUN_TIME, the seconds from starting the patch to its exit
# (the robot pressing OK as soon as the run is over), and RUN_RC.
timed_run() {
  rm -rf "$WORK/run"
  mkdir -p "$WORK/run"
  local s=$EPOCHREALTIME
  (cd "$WORK/run" && exec wine "$1" >/dev/null 2>&1) &
  local pid=$!
  robot dialog --wait-enabled --press-ok --timeout 1200000 >"$WORK/dialog.txt" || true
  RUN_RC=0
  wait "$pid" || RUN_RC=$?
  RUN_TIME=$(calc "$EPOCHREALTIME - $s")
}

# The floor's first part: Wine starting a program that shows a box, and its exit.
trivial_box() {
  local s=$EPOCHREALTIME
  wine build/win32/bench_trivial_box.exe >/dev/null 2>&1 &
  local pid=$!
  robot box --press 1 --timeout 60000 >/dev/null || true
  wait "$pid" || true
  calc "$EPOCHREALTIME - $s"
}

echo "== 1. CRC-32 of $CRC_SIZE bytes: the verification's reader under Wine against GNU cksum (page cache) =="
head -c "$CRC_SIZE" /dev/urandom >"$WORK/crc.bin"
cat "$WORK/crc.bin" >/dev/null
EXPECTED=$(cksum <"$WORK/crc.bin" | cut -d' ' -f1)
crc_path=$(wine_path "$WORK/crc.bin")
ck=() whole=() inside=()
for _ in $(seq "$RUNS"); do
  ck+=("$(seconds cksum "$WORK/crc.bin")")
  s=$EPOCHREALTIME
  out=$(wine build/win32/bench_crc_wine.exe verify "$crc_path" | tr -d '\r')
  whole+=("$(calc "$EPOCHREALTIME - $s")")
  read -r inner _ value _ <<<"$out"
  [ "$value" = "$EXPECTED" ] || { echo "big games bench: the reader's cksum value $value, cksum says $EXPECTED" >&2; exit 1; }
  inside+=("$inner")
done
rm -f "$WORK/crc.bin"
CK=$(median "${ck[@]}") W=$(median "${whole[@]}") I=$(median "${inside[@]}")
printf '%-56s %8s %8s\n' "" seconds "cksum/it"
printf '%-56s %8s %8s\n' "GNU cksum" "$CK" "1.00"
printf '%-56s %8s %8s\n' "patcher's FileCrcReader under Wine, whole process" "$W" "$(calc "$CK / $W")"
printf '%-56s %8s %8s\n' "patcher's FileCrcReader under Wine, inside the process" "$I" "$(calc "$CK / $I")"
echo "(goal: ratio >= 1.00 through the patcher under Wine; same cksum value from both)"

echo
echo "== 2. a game with a sparse $UNCHANGED-byte file left in place and a $CHANGED-byte file that changes =="
s=$EPOCHREALTIME
big_file_game "$WORK/big" "$UNCHANGED" "$CHANGED"
echo "game and patch made in $(calc "$EPOCHREALTIME - $s") s (orvpack diff and build)"
NEW_BYTES=$(stat -c %s "$WORK/big/out/game-1.91/Paks/BIG.PAK")
runs=() floors=() boxes=() cats=() dds=()
for _ in $(seq "$RUNS"); do
  rm -rf "$WORK/game"
  cp -r --sparse=always "$WORK/big/out/game-1.85" "$WORK/game"
  set_game_folder "$(wine_path "$WORK/game")"
  sync
  timed_run "$WORK/big/patch.exe"
  [ "$RUN_RC" = 0 ] && [ "$(python3 tests/wine/e2e/same_tree.py "$WORK/game" "$WORK/big/out/game-1.91")" = same ] ||
    { echo "big games bench: the big game was not patched (exit $RUN_RC)" >&2; cat "$WORK/dialog.txt" >&2; exit 1; }
  runs+=("$RUN_TIME")
  b=$(trivial_box)
  c=$(seconds sh -c "find '$WORK/big/out/game-1.85' -type f -exec cat {} + >/dev/null")
  d=$(seconds dd if=/dev/zero of="$WORK/dd.bin" bs=1M count=$((NEW_BYTES >> 20)) status=none)
  rm -f "$WORK/dd.bin"
  boxes+=("$b") cats+=("$c") dds+=("$d") floors+=("$(calc "$b + $c + $d")")
done
R=$(median "${runs[@]}") F=$(median "${floors[@]}")
printf '%-56s %8s\n' "patch run, start to exit" "$R"
printf '%-56s %8s\n' "floor: box start+exit + cat old + dd new bytes" "$F"
printf '%-56s %8s %8s %8s\n' "  (box, cat, dd)" "$(median "${boxes[@]}")" "$(median "${cats[@]}")" "$(median "${dds[@]}")"
printf 'patch run / floor: %s\n' "$(calc "$R / $F")"
rm -rf "$WORK/big" "$WORK/game"

echo
echo "== 3. games of many files (orvpack diff, 100 files a folder, one in twenty changed) =="
# scale_game DIR N: DIR/old (1.85) and DIR/new (1.91) with N small files each, and DIR/patch.exe.
scale_game() {
  python3 - "$1" "$2" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(n)
for i in range(n):
    rel = "D%03d/F%05d.DAT" % (i // 100, i)
    data = bytearray(rnd.getrandbits(8) for _ in range(rnd.randint(1024, 4096)))
    for version in ("old", "new"):
        if version == "new" and i % 20 == 0:
            data[len(data) // 2] ^= 0xFF
        path = os.path.join(root, version, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
PY
  cp build/win32/fakegame_1_85.exe "$1/old/OrvaneEmberline.exe"
  cp build/win32/fakegame_1_91.exe "$1/new/OrvaneEmberline.exe"
  build/host/orvpack diff "$1/old" "$1/new" --from 1.85 --to 1.91 -o "$1/package" >/dev/null 2>&1
  build/host/orvpack build "$1/package" -o "$1/patch.exe" --stub build/win32/OrvanePatch.exe >/dev/null
}
printf '%-10s %10s %14s %14s\n' files seconds "s/1000 files" "vs 2,000"
declare -A scale_time
for n in $SCALES; do
  scale_game "$WORK/scale$n" "$n"
  times=()
  for _ in $(seq "$RUNS"); do
    install_copy "$WORK/scale$n/old" "$WORK/game"
    sync
    timed_run "$WORK/scale$n/patch.exe"
    times+=("$RUN_TIME")
    [ "$RUN_RC" = 0 ] || { echo "big games bench: the $n-file game was not patched (exit $RUN_RC)" >&2; exit 1; }
  done
  [ "$(python3 tests/wine/e2e/same_tree.py "$WORK/game" "$WORK/scale$n/new")" = same ] ||
    { echo "big games bench: the $n-file game differs from its new version" >&2; exit 1; }
  scale_time[$n]=$(median "${times[@]}")
  base=${scale_time[2000]:-}
  printf '%-10s %10s %14s %14s\n' "$n" "${scale_time[$n]}" "$(calc "${scale_time[$n]} * 1000 / $n")" \
    "$([ -n "$base" ] && calc "${scale_time[$n]} / $base" || echo -)"
  rm -rf "$WORK/scale$n" "$WORK/game"
done
echo "(goals: 20,000 files within 12 x the time of 2,000; under 0.15 s per 1,000 files)"
remove_game_key
