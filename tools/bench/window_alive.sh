#!/usr/bin/env bash
# What keeping the progress window alive costs: the large sample's 180 MB
# map rebuilt from its delta by the patcher's DeltaPatcher under Wine, with
# and without the window served (at most every 2 MiB and every 30 ms),
# taking turns in this one run, and the time spent inside the calls that
# serve it. The whole run's figures are tools/bench/patch_run.sh's.
#   BENCH_RUNS=9 bash tools/bench/window_alive.sh
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUNS=${BENCH_RUNS:-9}
cd "$ROOT"
cmake --build build/host -j2 --target orvpack sample_game >/dev/null
cmake --build build/win32 -j2 --target bench_window_alive >/dev/null

WORK=$(mktemp -d "$ROOT/build/bench-alive.XXXXXX")
source tests/wine/wine-env.sh
cleanup() { rm -rf "$WORK"; wine_down; }
trap cleanup EXIT
wine_up

build/host/sample_game "$WORK/sample" --large >/dev/null
build/host/orvpack diff "$WORK/sample/game-1.85" "$WORK/sample/game-1.91" --from 1.85 --to 1.91 -o "$WORK/pkg" \
  >/dev/null 2>&1
map=MAPS/EMBERLINE.MAP
wine build/win32/bench_window_alive.exe "$(wine_path "$WORK")\\new.map" \
  "$(wine_path "$WORK/pkg/1.85-1.91/$map.UPD")" "$(wine_path "$WORK/sample/game-1.85/$map")" "$RUNS" \
  2>/dev/null | tr -d '\r' >"$WORK/times.txt"
cmp -s "$WORK/new.map" "$WORK/sample/game-1.91/$map" || { echo "window alive bench: wrong map built" >&2; exit 1; }

echo "window alive: the 180 MB map rebuilt, $RUNS runs each, taking turns"
awk -v size="$(stat -c %s "$WORK/sample/game-1.91/$map")" '
  $1 == "plain" { plain[++p] = $2 }
  $1 == "served" { served[++s] = $2; pumps = $3; inPumps[s] = $4; share[s] = $4 / $2 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    mp = median(plain, p); ms = median(served, s)
    printf "  without the window served   %.3f s (median)  %.0f MB/s\n", mp, size / mp / 1e6
    printf "  served                       %.3f s (median)  %.0f MB/s  %d calls that may serve it\n", ms, size / ms / 1e6, pumps
    printf "  served / without            %.3f  (medians of runs taking turns; noisy)\n", ms / mp
    printf "  time inside the pumps       %.4f s (median)  %.2f%% of the served rebuild\n", median(inPumps, s), 100 * median(share, s)
  }' "$WORK/times.txt"
