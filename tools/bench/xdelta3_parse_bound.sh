#!/usr/bin/env bash
# How small this delta format can get with xdelta3's own choice of matches:
# xdelta3 -e -9 -S none (the old file whole as its source window, as
# tools/bench/realdata.sh runs it) encodes each changed file; its instructions
# (xdelta3 printdelta) become pieces of our format: a copy from the old file
# stays a copy, everything else (literal bytes, runs of one byte, copies from
# the new file itself, which this format cannot express) becomes literal
# bytes. bench_write_pieces writes them with the encoder's pair writer and
# checks the delta with the portable apply. Prints, file by file and in
# total, xz -9 bytes of xdelta3's delta, of its parse in our format and of
# orvpack's delta.
#   bash tools/bench/xdelta3_parse_bound.sh PAIRDIR [RELATIVE_FILE...]
# PARSE_FLAGS adds xdelta3 options to the run whose parse is converted (-N:
# no copies from the new file itself, so that every match is a source copy);
# the xdelta3 delta compared against is always the plain one.
# PAIRDIR holds old/ and new/ (a pair of the real-data cache); without files,
# every changed file of the pair.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PAIR=${1:?usage: xdelta3_parse_bound.sh PAIRDIR [RELATIVE_FILE...]}
shift
cmake -S "$ROOT" -B "$ROOT/build/host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$ROOT/build/host" -j2 --target orvpack bench_write_pieces >/dev/null
WORK=$(mktemp -d "$ROOT/build/parse-bound.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [ $# -gt 0 ]; then
  printf '%s\n' "$@" >"$WORK/list"
else
  (cd "$PAIR/new" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while IFS= read -r f; do
    if [ -f "$PAIR/old/$f" ] && ! cmp -s "$PAIR/old/$f" "$PAIR/new/$f"; then printf '%s\n' "$f"; fi
  done >"$WORK/list"
fi

xz_size() { xz -9 -T1 -c "$1" | wc -c; }

# Instructions of printdelta: target offset, code, then one or two of
# TYPE SIZE [ADDRESS]; a source copy's address reads S@N, absolute in the old file.
to_pieces() {
  awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9][0-9][0-9]$/ {
    i = 3
    while (i <= NF) {
      type = $i; size = $(i + 1); i += 2
      if (type ~ /^CPY/) {
        addr = $i; i++
        if (addr ~ /^S@/) { print "c", substr(addr, 3), size; continue }
      }
      print "l", size
    }
  }'
}

total_xd=0 total_conv=0 total_orv=0 total_wrong=0
printf '%-48s %11s %11s %11s %8s %8s\n' "file (xz -9 bytes)" "xdelta3" "its parse" "orvpack" "parse/xd" "orv/xd"
while IFS= read -r f; do
  old=$PAIR/old/$f new=$PAIR/new/$f
  window=$(( ($(stat -c %s "$old") / 1048576 + 1) * 1048576 ))
  xdelta3 -e -9 -f -D -S none -B "$window" -s "$old" "$new" "$WORK/xd"
  if [ -n "${PARSE_FLAGS:-}" ]; then
    # shellcheck disable=SC2086
    xdelta3 -e -9 -f -D -S none -B "$window" $PARSE_FLAGS -s "$old" "$new" "$WORK/parsed"
  else
    cp "$WORK/xd" "$WORK/parsed"
  fi
  xdelta3 printdelta "$WORK/parsed" | to_pieces >"$WORK/pieces"
  written=$("$ROOT/build/host/bench_write_pieces" "$old" "$new" "$WORK/pieces" "$WORK/conv")
  read -r _ _ wrong <<<"$written"
  "$ROOT/build/host/orvpack" delta "$old" "$new" -o "$WORK/orv"
  xd=$(xz_size "$WORK/xd") conv=$(xz_size "$WORK/conv") orv=$(xz_size "$WORK/orv")
  total_xd=$((total_xd + xd)) total_conv=$((total_conv + conv)) total_orv=$((total_orv + orv))
  total_wrong=$((total_wrong + wrong))
  printf '%-48s %11d %11d %11d %8.3f %8.3f\n' "${f##*/}" "$xd" "$conv" "$orv" \
    "$(awk "BEGIN { print $conv / $xd }")" "$(awk "BEGIN { print $orv / $xd }")"
done <"$WORK/list"
printf '%-48s %11d %11d %11d %8.3f %8.3f\n' "total ($(wc -l <"$WORK/list") files)" "$total_xd" "$total_conv" \
  "$total_orv" "$(awk "BEGIN { print $total_conv / $total_xd }")" "$(awk "BEGIN { print $total_orv / $total_xd }")"
if [ "$total_wrong" -ne 0 ]; then echo "($total_wrong copies of xdelta3's did not match and were written as literal bytes)"; fi
