#!/usr/bin/env bash
# CRC benchmark: our CRC-32 over a 1 GiB file against GNU cksum (the same
# polynomial) on the same bytes, natively and for the Win32 build under Wine,
# all in this one run. The file is read once first, so every row reads it
# from the page cache. Each program also prints the value cksum gives for the
# bytes it read; a row whose value differs from cksum's stops the benchmark.
#   CRC_BENCH_SIZE=1073741824 CRC_BENCH_RUNS=5 bash tools/bench/crc.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SIZE=${CRC_BENCH_SIZE:-1073741824}
RUNS=${CRC_BENCH_RUNS:-5}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target bench_crc_native >/dev/null
NATIVE=build/host/bench_crc_native
# The Win32 program links the patcher's own libraries from the mingw build.
cmake --build build/win32 -j2 --target bench_crc_wine >/dev/null
WINE_BENCH=build/win32/bench_crc_wine.exe

WORK=$(mktemp -d "$ROOT/build/bench-crc.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT

DATA=$WORK/data.bin
echo "crc bench: writing $SIZE random bytes to $DATA"
head -c "$SIZE" /dev/urandom >"$DATA"
cat "$DATA" >/dev/null
EXPECTED=$(cksum <"$DATA" | cut -d' ' -f1)
wine_up
WINE_DATA=$(wine_path "$DATA")

now() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs one of our programs; appends the whole-process seconds to the array
# named by $1 and the seconds it measured inside itself to the one named by $2.
run_ours() {
  local -n whole=$1 inside=$2
  shift 2
  local s e seconds crc cksum_value path
  s=$(now)
  "$@" >"$WORK/out.txt"
  e=$(now)
  read -r seconds crc cksum_value path < <(tr -d '\r' <"$WORK/out.txt")
  if [ "$cksum_value" != "$EXPECTED" ]; then
    echo "crc bench: $* read different bytes: cksum value $cksum_value, cksum says $EXPECTED" >&2
    exit 1
  fi
  whole+=("$(calc "$e - $s")")
  inside+=("$seconds")
  LAST_PATH=$path LAST_CRC=$crc
}

echo "crc bench: $RUNS runs of each, taken in turn, after one run of each not counted"
ck=() nr_w=() nr_i=() nm_w=() nm_i=() wr_w=() wr_i=() wm_w=() wm_i=()
cksum "$DATA" >/dev/null
"$NATIVE" read "$DATA" >/dev/null
wine "$WINE_BENCH" read "$WINE_DATA" >/dev/null
for _ in $(seq "$RUNS"); do
  s=$(now); cksum "$DATA" >/dev/null; e=$(now); ck+=("$(calc "$e - $s")")
  run_ours nr_w nr_i "$NATIVE" read "$DATA"; NATIVE_PATH=$LAST_PATH
  run_ours nm_w nm_i "$NATIVE" map "$DATA"
  run_ours wr_w wr_i wine "$WINE_BENCH" read "$WINE_DATA"; WINE_PATH=$LAST_PATH
  run_ours wm_w wm_i wine "$WINE_BENCH" map "$WINE_DATA"
done

CK=$(printf '%s\n' "${ck[@]}" | median)
MB=$(calc "$SIZE / 1000000")
printf '\n== CRC-32 of %d bytes from the page cache (median of %d runs) ==\n' "$SIZE" "$RUNS"
echo "CRC-32/BZIP2 $LAST_CRC; cksum value $EXPECTED from every program"
echo "path: native $NATIVE_PATH; Win32 build under Wine $WINE_PATH"
printf '%-48s %9s %9s %10s\n' "" "seconds" "MB/s" "vs cksum"
row() { printf '%-48s %9.3f %9.0f %10.2f\n' "$1" "$2" "$(calc "$MB / $2")" "$(calc "$CK / $2")"; }
med() { local -n a=$1; printf '%s\n' "${a[@]}" | median; }
row "GNU cksum, whole process" "$CK"
row "native, read() 64 KiB pieces, whole process" "$(med nr_w)"
row "native, whole file mapped, whole process" "$(med nm_w)"
row "Win32 under Wine, ReadFile, whole process" "$(med wr_w)"
row "Win32 under Wine, ReadFile, inside the process" "$(med wr_i)"
row "Win32 under Wine, MappedFile windows, whole" "$(med wm_w)"
row "Win32 under Wine, MappedFile windows, inside" "$(med wm_i)"
echo "(goal: at least 1.00 of cksum's throughput; whole process under Wine includes"
echo " Wine's own start and exit, inside the process is from opening to the last byte)"

# Each path apart from reading the file: 64 MiB already in memory.
"$NATIVE" paths >"$WORK/native_paths.txt"
wine "$WINE_BENCH" paths >"$WORK/wine_paths.txt"
printf '\n== each path over 64 MiB in memory, GB/s (best of three passes) ==\n'
printf '%-20s %10s %18s\n' "" "native" "Win32 under Wine"
tr -d '\r' <"$WORK/wine_paths.txt" >"$WORK/wine_paths_lf.txt"
awk 'NR == FNR { win32[$1] = $2; next }
     { name = $1; gsub("_", " ", name); printf "%-20s %10s %18s\n", name, $2, ($1 in win32) ? win32[$1] : "-" }' \
  "$WORK/wine_paths_lf.txt" "$WORK/native_paths.txt"
