#!/usr/bin/env bash
# orvpack benchmark: `orvpack build` of a ~200 MB package against `cp -r` of
# the package folder (time and peak memory, side by side, best of RUNS), and
# `orvpack diff` of the large sample game (time and peak memory against the
# largest file pair). Everything is measured in this one run.
#   BENCH_RUNS=5 bash tools/bench/orvpack.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${BENCH_RUNS:-5}
cd "$ROOT"

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/host -j2 --target orvpack sample_game >/dev/null
ORVPACK=$ROOT/build/host/orvpack
STUB=$ROOT/build/win32/OrvanePatch.exe
[ -f "$STUB" ] || { echo "bench: build the stub first (make build)" >&2; exit 1; }

WORK=$(mktemp -d "$ROOT/build/bench-orvpack.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Seconds (wall clock, in ns steps: GNU time rounds to 10 ms) and peak
# resident kilobytes (GNU time) of one command.
measure() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$WORK/time.txt" "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$(calc "$end - $start") $(cat "$WORK/time.txt")"
}
calc() { awk "BEGIN { print $* }"; }
lower() { awk "BEGIN { print ($1 < $2 ? $1 : $2) }"; }
higher() { awk "BEGIN { print ($1 > $2 ? $1 : $2) }"; }

echo "bench: a package folder of about 200 MB in $WORK"
PKG=$WORK/package
mkdir -p "$PKG/VERSION" "$PKG/ALL/DATA" "$PKG/1.85-1.91"
printf '1.91\r\n' >"$PKG/VERSION/VERSION.TXT"
printf '1\r\n' >"$PKG/VERSION/ISPATCH.TXT"
head -c 60000000 /dev/urandom >"$PKG/ALL/DATA/WORLD.ARC"
for i in $(seq 1 35); do head -c 4000000 /dev/urandom >"$PKG/ALL/DATA/PART$i.ARC"; done
for i in $(seq 1 400); do head -c 2500 /dev/urandom >"$PKG/1.85-1.91/FILE$i.BIN.UPD"; done
PKG_BYTES=$(du -sb "$PKG" | cut -f1)
PKG_FILES=$(find "$PKG" -type f | wc -l)

build_best=999 build_rss=0 cp_best=999 cp_rss=0
for _ in $(seq "$RUNS"); do
  rm -f "$WORK/patch.exe"; sync
  read -r t m < <(measure "$ORVPACK" build "$PKG" -o "$WORK/patch.exe" --stub "$STUB")
  build_best=$(lower "$t" "$build_best"); build_rss=$(higher "$m" "$build_rss")
  rm -rf "$WORK/copy"; sync
  read -r t m < <(measure cp -r "$PKG" "$WORK/copy")
  cp_best=$(lower "$t" "$cp_best"); cp_rss=$(higher "$m" "$cp_rss")
done
"$ORVPACK" list "$WORK/patch.exe" --json >/dev/null || { echo "bench: the built patch does not list" >&2; exit 1; }
rm -rf "$WORK/copy" "$WORK/patch.exe"

echo "bench: orvpack diff of the large sample game and of a game of many files"
"$ROOT/build/host/sample_game" "$WORK/sample" --large >/dev/null
# largest OLD + NEW size of one path, and the size of the new game
pair_and_total() {
  find "$1" "$2" -type f -printf '%s %P\n' |
    awk '{ s[$2] += $1; t += $1 } END { m = 0; for (k in s) if (s[k] > m) m = s[k]; print m, t }'
}
read -r SAMPLE_PAIR SAMPLE_BYTES < <(pair_and_total "$WORK/sample/game-1.85" "$WORK/sample/game-1.91")
read -r SAMPLE_TIME SAMPLE_RSS < <(measure "$ORVPACK" diff "$WORK/sample/game-1.85" "$WORK/sample/game-1.91" \
  --from 1.85 --to 1.91 -o "$WORK/sample-package")
rm -rf "$WORK/sample-package"

# Many files of one size: the whole game is far larger than its largest pair.
MANY=$WORK/many
mkdir -p "$MANY/old/DATA" "$MANY/new/DATA"
cp "$WORK/sample/game-1.85/OrvaneEmberline.exe" "$MANY/old/"
cp "$WORK/sample/game-1.91/OrvaneEmberline.exe" "$MANY/new/"
rm -rf "$WORK/sample"
for i in $(seq 1 30); do
  head -c 16000000 /dev/urandom >"$MANY/old/DATA/PART$i.ARC"
  cp "$MANY/old/DATA/PART$i.ARC" "$MANY/new/DATA/PART$i.ARC"
  [ $((i % 2)) -eq 1 ] && printf 'changed in 1.91' | dd of="$MANY/new/DATA/PART$i.ARC" bs=1 seek=$((i * 100000)) \
    conv=notrunc status=none
done
read -r MANY_PAIR MANY_BYTES < <(pair_and_total "$MANY/old" "$MANY/new")
read -r MANY_TIME MANY_RSS < <(measure "$ORVPACK" diff "$MANY/old" "$MANY/new" --from 1.85 --to 1.91 \
  -o "$WORK/many-package")

printf '\n== orvpack build (%d files, %.1f MB; best of %d, peak memory of all runs) ==\n' \
  "$PKG_FILES" "$(calc "$PKG_BYTES / 1e6")" "$RUNS"
printf '%-30s %9s %14s\n' "" "seconds" "peak RSS MB"
printf '%-30s %9.3f %14.1f\n' "cp -r of the package folder" "$cp_best" "$(calc "$cp_rss / 1024")"
printf '%-30s %9.3f %14.1f\n' "orvpack build" "$build_best" "$(calc "$build_rss / 1024")"
printf 'orvpack build / cp -r: time %.2f (goal <= 1.5), peak memory %.1f MB (goal: tens of MB, flat in package size)\n' \
  "$(calc "$build_best / $cp_best")" "$(calc "$build_rss / 1024")"

printf '\n== orvpack diff (%d cores; peak memory against the largest OLD+NEW pair of one file) ==\n' "$(nproc)"
printf '%-34s %9s %10s %14s %12s %12s\n' "" "seconds" "both MB" "largest pair" "peak RSS MB" "RSS / pair"
diff_row() {
  printf '%-34s %9.2f %10.1f %14.1f %12.1f %12.2f\n' "$1" "$2" "$(calc "$3 / 1e6")" "$(calc "$4 / 1e6")" \
    "$(calc "$5 / 1024")" "$(calc "$5 * 1024 / $4")"
}
diff_row "sample game --large (395 files)" "$SAMPLE_TIME" "$SAMPLE_BYTES" "$SAMPLE_PAIR" "$SAMPLE_RSS"
diff_row "30 files of 16 MB" "$MANY_TIME" "$MANY_BYTES" "$MANY_PAIR" "$MANY_RSS"
echo "(goal: peak memory a few times the largest pair, whatever the size of the game)"
