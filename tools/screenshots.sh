#!/usr/bin/env bash
# Takes the README's pictures of the progress window under Xvfb: one in the
# middle of a simulated run, one at its end, saved as PNG under docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_WIN32_BUILD:-$root/build/win32}
for exe in progress_demo.exe robot.exe; do
  [ -f "$build/$exe" ] || { echo "screenshots: $build/$exe is missing (make build)" >&2; exit 1; }
done
source "$root/tests/wine/wine-env.sh"
wine_up
trap wine_down EXIT

shots=$(mktemp -d)
wine "$build/progress_demo.exe" >/dev/null 2>&1 &
demo=$!
# The middle: deltas are being applied, the animation runs, OK is disabled.
wine "$build/robot.exe" shot "$(wine_path "$shots")\\running.bmp" --wait-text "No CRC information" </dev/null >"$shots/running.log"
# The end: the outcome is the last line and OK waits for the user.
wine "$build/robot.exe" shot "$(wine_path "$shots")\\done.bmp" --wait-enabled </dev/null >"$shots/done.log"
wine "$build/robot.exe" dialog --press-ok </dev/null >/dev/null
wait "$demo"
cat "$shots/running.log" "$shots/done.log"

mkdir -p "$root/docs"
python3 "$root/tools/bmp_to_png.py" "$shots/running.bmp" "$root/docs/progress-running.png"
python3 "$root/tools/bmp_to_png.py" "$shots/done.bmp" "$root/docs/progress-done.png"
rm -rf "$shots"
echo "screenshots: docs/progress-running.png docs/progress-done.png"
