#!/usr/bin/env bash
# What flushing every file that replaces a game file costs: the files a patch
# run of the large sample game writes (its changed files and whole files, at
# their 1.91 sizes) written and moved into place under Wine, with and without
# FlushFileBuffers before the move, taking turns in this one run.
#   BENCH_FLUSH_ROUNDS=3 bash tools/bench/flush.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ROUNDS=${BENCH_FLUSH_ROUNDS:-3}
cd "$ROOT"
cmake --build build/win32 -j2 --target bench_flush_cost >/dev/null
WORK=$(mktemp -d "$ROOT/build/bench-flush.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT
wine_up
build/host/sample_game "$WORK/sample" --large >/dev/null
mkdir -p "$WORK/files"
i=0
(cd "$WORK/sample/game-1.91" && find . -type f) | while read -r rel; do
  old=$WORK/sample/game-1.85/$rel
  if [ ! -f "$old" ] || ! cmp -s "$old" "$WORK/sample/game-1.91/$rel"; then
    i=$((i + 1))
    cp "$WORK/sample/game-1.91/$rel" "$WORK/files/f$i"
  fi
done
args=()
for f in "$WORK"/files/*; do args+=("$(wine_path "$f")"); done
line=$(wine build/win32/bench_flush_cost.exe "$ROUNDS" "${args[@]}" 2>/dev/null | tr -d '\r')
read -r _ files _ bytes _ rounds _ plain _ flushed <<<"$line"
awk -v files="$files" -v bytes="$bytes" -v rounds="$rounds" -v plain="$plain" -v flushed="$flushed" 'BEGIN {
  printf "flush: %d files, %.1f MB, %d rounds: written and moved %.3f s a run, flushed first %.3f s a run (+%.3f s, x%.2f)\n",
    files, bytes / 1e6, rounds, plain / rounds, flushed / rounds, (flushed - plain) / rounds, flushed / plain }'
