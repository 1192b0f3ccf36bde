#!/usr/bin/env bash
# The main job, end to end: orvpack builds a patch executable from a sample
# package folder, a sample game is installed into a Wine prefix, and the patch
# runs under Wine against it. Everything the patch shows is printed here.
#
# On a desktop (DISPLAY set, not CI) the windows appear for real and you press
# their buttons yourself; headless, they run under Xvfb and the test robot
# presses them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/win32
orvpack=$root/build/host/orvpack
work=$root/build/demo

interactive=""
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  interactive=1
  ORVANE_DISPLAY_READY=1
fi
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-demo}
source "$root/tests/wine/wine-env.sh"
source "$root/tests/wine/e2e/lib.sh"
E2E_BUILD=$build
wine_up
trap wine_down EXIT

say() { printf '\n== %s\n' "$*"; }
# Shows what a box says; the robot answers it when no one is at the screen.
read_box() {
  local box
  if [ -n "$interactive" ]; then
    box=$(robot box --timeout 600000)
  else
    box=$(robot box --press 1 --timeout 30000)
  fi
  printf '   box "%s" (%s icon):\n' "$(field caption "$box")" "$(field icon "$box")"
  printf '%s\n' "$(field text "$box")" | sed 's/\\r\\n/\n/g; s/\\n/\n/g' | sed 's/^/   | /'
}

rm -rf "$work"
mkdir -p "$work"

say "A publisher builds the 1.91 patch with orvpack"
pkg=$work/package
write_text "$pkg/VERSION/VERSION.TXT" "1.91"
write_text "$pkg/VERSION/REQUIRED_FOR_PATCH.TXT" "1.75"
write_text "$pkg/VERSION/ISPATCH.TXT" "1"
# One game file changes between 1.85 and 1.91: its delta goes into the package.
mkdir -p "$work/v185/DATA" "$work/v191/DATA"
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(185)
old = bytearray(rng.randbytes(300_000))
new = bytearray(old)
new[1000:1003] = b'191'                      # a small change in place
new[150_000:150_000] = rng.randbytes(4_000)  # an insertion
del new[250_000:260_000]                     # a deletion
open(work + '/v185/DATA/EXAMPLE.BIN', 'wb').write(old)
open(work + '/v191/DATA/EXAMPLE.BIN', 'wb').write(new)
PY
mkdir -p "$pkg/1.85-1.91/DATA"
"$orvpack" delta "$work/v185/DATA/EXAMPLE.BIN" "$work/v191/DATA/EXAMPLE.BIN" -o "$pkg/1.85-1.91/DATA/EXAMPLE.BIN.UPD"
printf '   delta of DATA\\EXAMPLE.BIN: %s bytes for a %s-byte file\n' \
  "$(stat -c %s "$pkg/1.85-1.91/DATA/EXAMPLE.BIN.UPD")" "$(stat -c %s "$work/v191/DATA/EXAMPLE.BIN")"
"$orvpack" build "$pkg" -o "$work/OrvanePatch-1.91.exe" --stub "$build/OrvanePatch.exe"

say "A player whose game is at 1.70 runs it: too old for this patch"
make_game "$work/game" 1.70
start_patch "$work/OrvanePatch-1.91.exe"
read_box
finish_patch
echo "   exit code $PATCH_RC"

say "A player whose game is at 1.85 runs it: the package fits"
make_game "$work/game" 1.85
cp "$work/v185/DATA/EXAMPLE.BIN" "$work/game/EXAMPLE.BIN"
start_patch "$work/OrvanePatch-1.91.exe"
finish_patch
echo "   exit code $PATCH_RC (accepted: no refusal shown)"

if [ -f "$build/bench_wine_apply.exe" ]; then
  say "The patcher's delta engine rebuilds the 1.91 file from the 1.85 file under Wine"
  cp "$pkg/1.85-1.91/DATA/EXAMPLE.BIN.UPD" "$work/game/EXAMPLE.BIN.UPD"
  (cd "$work/game" && wine "$build/bench_wine_apply.exe" EXAMPLE.BIN.tmp EXAMPLE.BIN.UPD EXAMPLE.BIN >/dev/null 2>&1)
  if cmp -s "$work/game/EXAMPLE.BIN.tmp" "$work/v191/DATA/EXAMPLE.BIN"; then
    echo "   DATA\\EXAMPLE.BIN rebuilt byte for byte"
  else
    echo "   DATA\\EXAMPLE.BIN differs from the 1.91 file"
    exit 1
  fi
fi

say "The progress window through which a run speaks to the player"
wine "$build/progress_demo.exe" >/dev/null 2>&1 &
demo=$!
if [ -n "$interactive" ]; then
  dialog=$(robot dialog --wait-enabled --timeout 600000)
  printf '   press OK in the window to finish\n'
else
  dialog=$(robot dialog --wait-enabled --press-ok --timeout 60000)
fi
wait "$demo"
printf '   caption: %s\n' "$(field caption "$dialog")"
printf '%s\n' "$(field log "$dialog")" | sed 's/\\r\\n/\n/g; s/\\\\/\\/g' | sed '/^$/d; s/^/   | /'
echo
echo "demo: done"
