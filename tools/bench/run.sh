#!/usr/bin/env bash
# `make bench`: every figure measured side by side in this one run.
#   1. the delta encoder against xdelta3 (size, time, peak memory);
#   2. the apply, native and the patcher's own DeltaPatcher under Wine,
#      against cp and dd bs=1M, on four deltas of the shapes real ones take;
#   3. start-up of the patcher under Wine to its first box and to its progress
#      window, for a small and a 200 MB package, against a trivial program's box;
#   4. orvpack build and diff (tools/bench/orvpack.sh).
#   BENCH_RUNS=7 BENCH_SIZE=180000000 bash tools/bench/run.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SIZE=${BENCH_SIZE:-180000000}
RUNS=${BENCH_RUNS:-7}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack bench_make_pair bench_make_delta bench_delta_info \
  bench_native_apply >/dev/null
# The Win32 programs link the patcher's own libraries from the mingw build.
WINE_BENCH=build/win32/bench_wine_apply.exe
cmake --build build/win32 -j2 --target bench_wine_apply >/dev/null

WORK=$(mktemp -d "$ROOT/build/bench.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT

# Seconds and peak resident kilobytes of one command, from GNU time.
measure() {
  local report=$WORK/time.txt
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  cat "$report"
}
calc() { awk "BEGIN { print $* }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall seconds of one whole process, started on a freshly synced disk with its
# output file absent (a new file, as the patcher writes one).
timed() {
  local out=$1
  shift
  rm -f "$out"
  sync
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null
  e=$(date +%s%N)
  calc "($e - $s) / 1e9"
}

OLD=$WORK/old.bin NEW=$WORK/new.bin
echo "bench: generating a pair of $SIZE bytes in $WORK"
build/host/bench_make_pair "$OLD" "$NEW" "$SIZE"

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

printf '\n== encoder (same pair: %d-byte old, %d-byte new) ==\n' "$(stat -c %s "$OLD")" "$(stat -c %s "$NEW")"
printf '%-26s %14s %10s %12s\n' "" "delta bytes" "seconds" "peak RSS MB"
printf '%-26s %14d %10.2f %12.1f\n' "orvpack delta" "$ORV_SIZE" "$ORV_TIME" "$(calc "$ORV_RSS/1024")"
printf '%-26s %14d %10.2f %12.1f\n' "xdelta3 -e -S none" "$XD_SIZE" "$XD_TIME" "$(calc "$XD_RSS/1024")"
printf '%-26s %14d %10.2f %12.1f\n' "xdelta3 ... -B $WINDOW" "$XDB_SIZE" "$XDB_TIME" "$(calc "$XDB_RSS/1024")"
printf 'orvpack/xdelta3 -S none:        size %.3f (goal <= 1.1)   time %.3f (goal <= 1.0)\n' \
  "$(calc "$ORV_SIZE / $XD_SIZE")" "$(calc "$ORV_TIME / $XD_TIME")"
printf 'orvpack/xdelta3 whole window:   size %.3f                 time %.3f\n' \
  "$(calc "$ORV_SIZE / $XDB_SIZE")" "$(calc "$ORV_TIME / $XDB_TIME")"

# The other three deltas are generated with their old and new files: a
# rebuilt shared library (about a million short copies), a module archive
# (about 194 thousand pairs) and a library with three changes.
echo
echo "bench: generating the deltas of the other apply rows"
mkdir -p "$WORK/lib" "$WORK/archive" "$WORK/few"
build/host/bench_make_delta "$WORK/lib/old.bin" "$WORK/lib/new.bin" "$WORK/lib/delta.upd" 69500000 1100000 >/dev/null
build/host/bench_make_delta "$WORK/archive/old.bin" "$WORK/archive/new.bin" "$WORK/archive/delta.upd" \
  129000000 194000 >/dev/null
build/host/bench_make_delta "$WORK/few/old.bin" "$WORK/few/new.bin" "$WORK/few/delta.upd" 92000000 3 >/dev/null
rm -f "$WORK/delta.vcdiff"

wine_up
# The first program of a Wine session starts its services, which stay busy for
# a few seconds: let that happen before anything is timed.
wine "$WINE_BENCH" "$(wine_path "$WORK")\\out.bin" "$(wine_path "$WORK/few/delta.upd")" \
  "$(wine_path "$WORK/few/old.bin")" >/dev/null
rm -f "$WORK/out.bin"
sleep 5
# apply_row LABEL OLD NEW DELTA GOAL_NATIVE GOAL_WINE: RUNS rounds of cp, dd,
# the native apply and the Win32 apply under Wine, in turn; prints medians and
# the throughput against dd bs=1M, taken round by round.
apply_row() {
  local label=$1 old=$2 new=$3 delta=$4 goal_native=$5 goal_wine=$6
  local out=$WORK/out.bin
  local cp_t=() dd_t=() nat_t=() wine_t=() nat_r=() wine_r=() cp_r=()
  local i c d n w
  for i in $(seq "$RUNS"); do
    c=$(timed "$out" cp "$new" "$out")
    d=$(timed "$out" dd if="$new" of="$out" bs=1M status=none)
    n=$(timed "$out" build/host/bench_native_apply "$old" "$delta" "$out")
    cmp -s "$new" "$out" || { echo "bench: native apply rebuilt a different file" >&2; exit 1; }
    rm -f "$out"
    sync
    # Under Wine the program times its own apply: open, write, close and unmap.
    w=$(wine "$WINE_BENCH" "$(wine_path "$WORK")\\out.bin" "$(wine_path "$delta")" "$(wine_path "$old")" | tr -d '\r')
    cmp -s "$new" "$out" || { echo "bench: DeltaPatcher rebuilt a different file" >&2; exit 1; }
    rm -f "$out"
    cp_t+=("$c") dd_t+=("$d") nat_t+=("$n") wine_t+=("$w")
    nat_r+=("$(calc "$d / $n")") wine_r+=("$(calc "$d / $w")") cp_r+=("$(calc "$d / $c")")
  done
  read -r bytes pairs < <(build/host/bench_delta_info "$delta")
  local nat_m wine_m
  nat_m=$(printf '%s\n' "${nat_r[@]}" | median)
  wine_m=$(printf '%s\n' "${wine_r[@]}" | median)
  printf '%-22s %9d %7.1f | %6.3f %6.3f %5.2f | %7.3f %5.2f %4s | %7.3f %5.2f %4s\n' "$label" "$pairs" \
    "$(calc "$bytes / 1e6")" \
    "$(printf '%s\n' "${cp_t[@]}" | median)" "$(printf '%s\n' "${dd_t[@]}" | median)" \
    "$(printf '%s\n' "${cp_r[@]}" | median)" \
    "$(printf '%s\n' "${nat_t[@]}" | median)" "$nat_m" "$(awk "BEGIN { print ($nat_m >= $goal_native) ? \"ok\" : \"LOW\" }")" \
    "$(printf '%s\n' "${wine_t[@]}" | median)" "$wine_m" "$(awk "BEGIN { print ($wine_m >= $goal_wine) ? \"ok\" : \"LOW\" }")"
}

printf '\n== apply (median of %d rounds; "x dd" is dd bs=1M time / this time, round by round) ==\n' "$RUNS"
printf '%-22s %9s %7s | %6s %6s %5s | %7s %5s %4s | %7s %5s %4s\n' "delta" "pairs" "new MB" \
  "cp s" "dd s" "x dd" "native" "x dd" "" "Wine" "x dd" ""
apply_row "bench pair" "$OLD" "$NEW" "$WORK/delta.upd" 0.9 0.8
apply_row "shared library" "$WORK/lib/old.bin" "$WORK/lib/new.bin" "$WORK/lib/delta.upd" 0.7 0.6
apply_row "module archive" "$WORK/archive/old.bin" "$WORK/archive/new.bin" "$WORK/archive/delta.upd" 0.9 0.8
apply_row "three changes" "$WORK/few/old.bin" "$WORK/few/new.bin" "$WORK/few/delta.upd" 0.9 0.8
echo "(goals: native >= 0.9 x dd, Wine >= 0.8 x dd; on the million-pair row 0.7 and 0.6."
echo " cp, dd and the native apply are whole processes; the Wine figure is the apply inside"
echo " the Win32 program, without Wine's own start-up. Each run writes a new file on a synced disk.)"

# A peer for reference: xdelta3 decoding the same pair, against dd in the same rounds.
xd_r=()
for _ in $(seq "$RUNS"); do
  x=$(timed "$WORK/out.bin" xdelta3 -d -f -s "$OLD" "$WORK/delta_b.vcdiff" "$WORK/out.bin")
  d=$(timed "$WORK/out.bin" dd if="$NEW" of="$WORK/out.bin" bs=1M status=none)
  xd_r+=("$(calc "$d / $x")")
done
rm -f "$WORK/out.bin"
printf 'xdelta3 -d on the bench pair, for reference: %.2f x dd\n' "$(printf '%s\n' "${xd_r[@]}" | median)"

source tools/bench/startup.sh

# The publisher's tool: build against cp -r, diff memory against the largest pair.
bash "$ROOT/tools/bench/orvpack.sh"
