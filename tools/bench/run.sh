#!/usr/bin/env bash
# Delta benchmark: encoder against xdelta3 (size, time, peak memory) and the
# apply (native and the real DeltaPatcher under Wine) against cp of the same
# bytes on the same disk. Everything is measured in this one run.
#   BENCH_SIZE=180000000 bash tools/bench/run.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SIZE=${BENCH_SIZE:-180000000}
RUNS=${BENCH_RUNS:-3}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack bench_make_pair bench_native_apply bench_stream_copy >/dev/null
# The Win32 program links the patcher's own libraries from the mingw build.
WINE_BENCH=build/win32/bench_wine_apply.exe
cmake --build build/win32 -j2 --target bench_wine_apply >/dev/null

WORK=$(mktemp -d "$ROOT/build/bench.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT

OLD=$WORK/old.bin NEW=$WORK/new.bin
echo "bench: generating a pair of $SIZE bytes in $WORK"
build/host/bench_make_pair "$OLD" "$NEW" "$SIZE"

# Seconds and peak resident kilobytes of one command, from GNU time.
measure() {
  local report=$WORK/time.txt
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  cat "$report"
}
best() { sort -g | head -1; }
calc() { awk "BEGIN { print $* }"; }

echo "bench: encoding"
read -r ORV_TIME ORV_RSS < <(measure build/host/orvpack delta "$OLD" "$NEW" -o "$WORK/delta.upd")
read -r XD_TIME XD_RSS < <(measure xdelta3 -e -f -S none -s "$OLD" "$NEW" "$WORK/delta.vcdiff")
# For reference: xdelta3 with a source window that holds the whole old file
# (its default window is 64 MiB, so it misses copies from far away).
WINDOW=$(( ($(stat -c %s "$OLD") / 1048576 + 1) * 1048576 ))
read -r XDB_TIME XDB_RSS < <(measure xdelta3 -e -f -S none -B "$WINDOW" -s "$OLD" "$NEW" "$WORK/delta_b.vcdiff")
ORV_SIZE=$(stat -c %s "$WORK/delta.upd")
XDB_SIZE=$(stat -c %s "$WORK/delta_b.vcdiff")
XD_SIZE=$(stat -c %s "$WORK/delta.vcdiff")

echo "bench: applying ($RUNS runs each, best kept)"
wine_up
cp_times=() native_times=() wine_times=() xd_times=() floor_times=() dd_times=()
for _ in $(seq "$RUNS"); do
  sync
  s=$(date +%s.%N); cp "$NEW" "$WORK/copy.bin"; e=$(date +%s.%N)
  cp_times+=("$(calc "$e - $s")"); rm -f "$WORK/copy.bin"
  sync
  s=$(date +%s.%N); dd if="$NEW" of="$WORK/copy.bin" bs=64k status=none; e=$(date +%s.%N)
  dd_times+=("$(calc "$e - $s")"); rm -f "$WORK/copy.bin"
  sync
  floor_times+=("$(build/host/bench_stream_copy "$NEW" "$WORK/copy.bin")"); rm -f "$WORK/copy.bin"
  sync
  native_times+=("$(build/host/bench_native_apply "$OLD" "$WORK/delta.upd" "$WORK/out.bin")")
  cmp -s "$NEW" "$WORK/out.bin" || { echo "bench: native apply rebuilt a different file" >&2; exit 1; }
  rm -f "$WORK/out.bin"
  sync
  wine_times+=("$(wine "$WINE_BENCH" "$(wine_path "$WORK")\\out.bin" "$(wine_path "$WORK/delta.upd")" \
                 "$(wine_path "$OLD")" | tr -d '\r')")
  cmp -s "$NEW" "$WORK/out.bin" || { echo "bench: DeltaPatcher rebuilt a different file" >&2; exit 1; }
  rm -f "$WORK/out.bin"
  sync
  s=$(date +%s.%N); xdelta3 -d -f -s "$OLD" "$WORK/delta.vcdiff" "$WORK/out.bin"; e=$(date +%s.%N)
  xd_times+=("$(calc "$e - $s")"); rm -f "$WORK/out.bin"
done
CP=$(printf '%s\n' "${cp_times[@]}" | best)
NATIVE=$(printf '%s\n' "${native_times[@]}" | best)
WINE=$(printf '%s\n' "${wine_times[@]}" | best)
XD_DEC=$(printf '%s\n' "${xd_times[@]}" | best)
DD=$(printf '%s\n' "${dd_times[@]}" | best)
FLOOR=$(printf '%s\n' "${floor_times[@]}" | best)
MB=$(calc "$SIZE / 1000000")

printf '\n== encoder (same pair: %d-byte old, %d-byte new) ==\n' "$(stat -c %s "$OLD")" "$(stat -c %s "$NEW")"
printf '%-26s %14s %10s %12s\n' "" "delta bytes" "seconds" "peak RSS MB"
printf '%-26s %14d %10.2f %12.1f\n' "orvpack delta" "$ORV_SIZE" "$ORV_TIME" "$(calc "$ORV_RSS/1024")"
printf '%-26s %14d %10.2f %12.1f\n' "xdelta3 -e -S none" "$XD_SIZE" "$XD_TIME" "$(calc "$XD_RSS/1024")"
printf '%-26s %14d %10.2f %12.1f\n' "xdelta3 ... -B $WINDOW" "$XDB_SIZE" "$XDB_TIME" "$(calc "$XDB_RSS/1024")"
printf 'orvpack/xdelta3 -S none:        size %.3f (goal <= 1.1)   time %.3f (goal <= 1.0)\n' \
  "$(calc "$ORV_SIZE / $XD_SIZE")" "$(calc "$ORV_TIME / $XD_TIME")"
printf 'orvpack/xdelta3 whole window:   size %.3f                 time %.3f\n' \
  "$(calc "$ORV_SIZE / $XDB_SIZE")" "$(calc "$ORV_TIME / $XDB_TIME")"

printf '\n== apply (%s-byte new file; best of %d) ==\n' "$SIZE" "$RUNS"
printf '%-30s %9s %9s %14s\n' "" "seconds" "MB/s" "vs cp"
row() { printf '%-30s %9.3f %9.0f %14.2f\n' "$1" "$2" "$(calc "$MB / $2")" "$(calc "$CP / $2")"; }
row "cp (same bytes, same disk)" "$CP"
row "dd bs=64k (user-space copy)" "$DD"
row "stream copy (64 KiB to stdio)" "$FLOOR"
row "native apply" "$NATIVE"
row "DeltaPatcher under Wine" "$WINE"
row "xdelta3 -d (for reference)" "$XD_DEC"
echo "(goal: apply at least 0.80 of cp's throughput)"
printf 'native apply / stream copy of the same bytes: %.2f   (cp copies inside the kernel; the apply\n' "$(calc "$FLOOR / $NATIVE")"
echo " must hand every byte to a stdio stream, whose floor is the stream-copy row)"

# The publisher's tool: build against cp -r, diff memory against the largest pair.
bash "$ROOT/tools/bench/orvpack.sh"

# Real version pairs nobody on this project wrote: delta size and time against
# xdelta3, and the whole patch run against cp -r.
bash "$ROOT/tools/bench/realdata.sh"
