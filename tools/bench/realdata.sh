#!/usr/bin/env bash
# Real-data benchmark, for each version pair of tools/realdata/pairs.txt (two
# published versions of a Debian package, fetched into the cache when absent):
#  - on the files that changed, orvpack delta against xdelta3 (-e -9 -S none, -B
#    of the old file's size so that the whole old file is its source window, -D
#    so that both read the same bytes): total delta bytes raw and after xz -9
#    (file by file, as a publisher ships them compressed), encode seconds (best
#    of BENCH_RUNS), and orvpack's peak memory on the largest changed file
#    against the size of that file pair; then the same totals over every pair;
#  - the whole patch run under Wine (orvpack diff and build, the patch exe run
#    over the old version installed as the game, checked byte for byte) against
#    cp -r of the new folder on the same disk.
# Everything is measured in this one run.
#   BENCH_RUNS=3 bash tools/bench/realdata.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${BENCH_RUNS:-3}
CACHE=${ORVANE_REALDATA_CACHE:-$ROOT/build/realdata-cache}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack >/dev/null
ORVPACK=$ROOT/build/host/orvpack
STUB=$ROOT/build/win32/OrvanePatch.exe
[ -f "$STUB" ] || { echo "bench: build the stub first (make build)" >&2; exit 1; }

fetched=0
bash tools/realdata/fetch.sh 2>&1 | sed 's/^/bench: /' || fetched=$?
if ! ls "$CACHE"/*/READY >/dev/null 2>&1; then
  echo "bench: SKIP real data: no pair in $CACHE and none could be fetched"
  exit 0
fi

WORK=$(mktemp -d "$ROOT/build/bench-realdata.XXXXXX")
source tests/wine/wine-env.sh
source tests/wine/e2e/lib.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT
wine_up

calc() { awk "BEGIN { print $* }"; }
now() { date +%s.%N; }
xz_size() { xz -9 -T1 -c "$1" | wc -c; }

# changed_files OLD NEW: relative paths in both folders whose bytes differ.
changed_files() {
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while IFS= read -r f; do
    if [ -f "$2/$f" ] && ! cmp -s "$1/$f" "$2/$f"; then printf '%s\n' "$f"; fi
  done
}

# encode_all TOOL LIST OLD NEW OUT: encodes every listed file with TOOL
# (orvpack or xdelta3) into OUT; prints the seconds taken.
encode_all() {
  local tool=$1 list=$2 old=$3 new=$4 out=$5 i=0 start f window
  rm -rf "$out"
  mkdir -p "$out"
  start=$(now)
  while IFS= read -r f; do
    i=$((i + 1))
    if [ "$tool" = orvpack ]; then
      "$ORVPACK" delta "$old/$f" "$new/$f" -o "$out/$i"
    else
      window=$(( ($(stat -c %s "$old/$f") / 1048576 + 1) * 1048576 ))
      xdelta3 -e -9 -f -D -S none -B "$window" -s "$old/$f" "$new/$f" "$out/$i"
    fi
  done <"$list"
  calc "$(now) - $start"
}

# sizes DIR: total raw bytes and total bytes after xz -9, file by file.
sizes() {
  local raw=0 packed=0 f
  for f in "$1"/*; do
    raw=$((raw + $(stat -c %s "$f")))
    packed=$((packed + $(xz_size "$f")))
  done
  echo "$raw $packed"
}

bench_pair() {
  local dir=$1 package old new oldGame newGame
  read -r package old new oldGame newGame <"$dir/READY"
  local list=$WORK/changed.txt
  changed_files "$dir/old" "$dir/new" >"$list"
  local files changed bytes changedBytes
  files=$(find "$dir/new" -type f | wc -l)
  changed=$(wc -l <"$list")
  bytes=$(du -sb "$dir/new" | cut -f1)
  changedBytes=0
  while IFS= read -r f; do changedBytes=$((changedBytes + $(stat -c %s "$dir/new/$f"))); done <"$list"
  echo "bench: $package: encoding $changed changed files ($RUNS runs each, best kept)"

  local orvTime=999999 xdTime=999999 t
  for _ in $(seq "$RUNS"); do
    sync
    t=$(encode_all orvpack "$list" "$dir/old" "$dir/new" "$WORK/orvpack")
    orvTime=$(awk "BEGIN { print ($t < $orvTime ? $t : $orvTime) }")
    sync
    t=$(encode_all xdelta3 "$list" "$dir/old" "$dir/new" "$WORK/xdelta3")
    xdTime=$(awk "BEGIN { print ($t < $xdTime ? $t : $xdTime) }")
  done
  local orvRaw orvXz xdRaw xdXz
  read -r orvRaw orvXz < <(sizes "$WORK/orvpack")
  read -r xdRaw xdXz < <(sizes "$WORK/xdelta3")
  rm -rf "$WORK/orvpack" "$WORK/xdelta3"
  local largest pairBytes peakKb=""
  largest=$(while IFS= read -r f; do echo "$(stat -c %s "$dir/new/$f") $f"; done <"$list" | sort -n | tail -1 | cut -d' ' -f2-)
  pairBytes=$(($(stat -c %s "$dir/old/$largest") + $(stat -c %s "$dir/new/$largest")))
  if [ -x /usr/bin/time ]; then
    peakKb=$(/usr/bin/time -f %M "$ORVPACK" delta "$dir/old/$largest" "$dir/new/$largest" -o "$WORK/largest.upd" 2>&1 >/dev/null | tail -1)
    rm -f "$WORK/largest.upd"
  fi

  echo "bench: $package: the whole patch run under Wine"
  local pkg=$WORK/pkg exe=$WORK/patch.exe game=$WORK/game
  rm -rf "$pkg" "$exe"
  local start diffTime buildTime
  start=$(now)
  "$ORVPACK" diff "$dir/old" "$dir/new" --from "$oldGame" --to "$newGame" -o "$pkg" >/dev/null
  diffTime=$(calc "$(now) - $start")
  start=$(now)
  "$ORVPACK" build "$pkg" -o "$exe" --stub "$STUB" >/dev/null
  buildTime=$(calc "$(now) - $start")
  local exeBytes
  exeBytes=$(stat -c %s "$exe")
  rm -rf "$pkg"

  rm -rf "$game"
  make_game "$game" "$oldGame"
  cp -r "$dir/old/." "$game/"
  sync
  start=$(now)
  launch_patch "$exe"
  DIALOG=$(robot dialog --wait-enabled --press-ok --timeout 900000)
  wait_patch
  local patchTime
  patchTime=$(calc "$(now) - $start")
  if [ "$PATCH_RC" != 0 ] || [ "$(python3 tests/wine/e2e/same_tree.py "$game" "$dir/new")" != same ]; then
    echo "bench: the patch run did not bring $package to its new version (exit code $PATCH_RC)" >&2
    exit 1
  fi
  remove_game_key
  rm -rf "$game" "$exe"
  sync
  start=$(now)
  cp -r "$dir/new" "$WORK/copy"
  local cpTime
  cpTime=$(calc "$(now) - $start")
  rm -rf "$WORK/copy"

  printf '\n== real data: %s %s -> %s (game %s -> %s) ==\n' "$package" "$old" "$new" "$oldGame" "$newGame"
  printf '%d files, %.1f MB; %d changed, %.1f MB of them\n' "$files" "$(calc "$bytes / 1e6")" "$changed" \
    "$(calc "$changedBytes / 1e6")"
  printf '%-36s %14s %14s %11s\n' "changed files" "raw bytes" "xz -9 bytes" "encode s"
  printf '%-36s %14d %14d %11.2f\n' "orvpack delta" "$orvRaw" "$orvXz" "$orvTime"
  printf '%-36s %14d %14d %11.2f\n' "xdelta3 -e -9 -S none -B (old size)" "$xdRaw" "$xdXz" "$xdTime"
  printf '%-36s %14.3f %14.3f %11.3f\n' "orvpack / xdelta3" "$(calc "$orvRaw / $xdRaw")" \
    "$(calc "$orvXz / $xdXz")" "$(calc "$orvTime / $xdTime")"
  echo "(goals: xz -9 bytes <= 0.95 on each pair and <= 0.90 over all, encode time <= 1.0)"
  if [ -n "$peakKb" ]; then
    printf 'orvpack peak memory on the largest changed file: %.1f MB, %.2f x its file pair (%.1f MB; goal <= 3)\n' \
      "$(calc "$peakKb * 1024 / 1e6")" "$(calc "$peakKb * 1024 / $pairBytes")" "$(calc "$pairBytes / 1e6")"
  fi
  SUMMARY+=("$(printf '%-24s %10.3f %10.3f %10.3f' "$package" "$(calc "$orvRaw / $xdRaw")" "$(calc "$orvXz / $xdXz")" \
    "$(calc "$orvTime / $xdTime")")")
  allOrvRaw=$((allOrvRaw + orvRaw)); allXdRaw=$((allXdRaw + xdRaw))
  allOrvXz=$((allOrvXz + orvXz)); allXdXz=$((allXdXz + xdXz))
  allOrvTime=$(calc "$allOrvTime + $orvTime"); allXdTime=$(calc "$allXdTime + $xdTime")
  printf '%-36s %9s\n' "whole patch" "seconds"
  printf '%-36s %9.2f   (%d-byte patch exe)\n' "orvpack diff" "$diffTime" "$exeBytes"
  printf '%-36s %9.2f\n' "orvpack build" "$buildTime"
  printf '%-36s %9.2f\n' "patch run under Wine" "$patchTime"
  printf '%-36s %9.2f\n' "cp -r of the new folder" "$cpTime"
  printf '%-36s %9.2f\n' "patch run / cp -r" "$(calc "$patchTime / $cpTime")"
}

SUMMARY=()
allOrvRaw=0 allXdRaw=0 allOrvXz=0 allXdXz=0 allOrvTime=0 allXdTime=0
for ready in "$CACHE"/*/READY; do
  bench_pair "$(dirname "$ready")"
done
printf '\n== real data: changed files of every pair, orvpack / xdelta3 -e -9 -S none ==\n'
printf '%-24s %10s %10s %10s\n' "pair" "raw" "xz -9" "encode s"
printf '%s\n' "${SUMMARY[@]}"
printf '%-24s %10.3f %10.3f %10.3f\n' "all pairs" "$(calc "$allOrvRaw / $allXdRaw")" "$(calc "$allOrvXz / $allXdXz")" \
  "$(calc "$allOrvTime / $allXdTime")"
echo "(goals: xz -9 <= 0.95 on each pair and <= 0.90 over all pairs, encode time <= 1.0 on each)"
if [ "$fetched" -ne 0 ]; then echo "bench: some pairs could not be fetched (see above)"; fi
