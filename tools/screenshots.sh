#!/usr/bin/env bash
# Takes the README's pictures of the progress window under Xvfb, in each of
# the patcher's five languages: one in the middle of a simulated run, one at
# its end, saved as PNG under docs/ (docs/progress-running.png and
# docs/progress-done.png in English, docs/progress-running-de.png and so on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_WIN32_BUILD:-$root/build/win32}
for exe in progress_demo.exe robot.exe; do
  [ -f "$build/$exe" ] || { echo "screenshots: $build/$exe is missing (make build)" >&2; exit 1; }
done
source "$root/tests/wine/wine-env.sh"
wine_up
trap wine_down EXIT
export LOCPATH=$ORVANE_LOCALES

# suffix of the file names | locale
languages=("|en_US.UTF-8" "-de|de_DE.UTF-8" "-fr|fr_FR.UTF-8" "-it|it_IT.UTF-8" "-es|es_ES.UTF-8")
mkdir -p "$root/docs"
for entry in "${languages[@]}"; do
  IFS='|' read -r suffix locale <<<"$entry"
  make_locale "$locale" || { echo "screenshots: cannot compile the locale $locale" >&2; exit 1; }
  shots=$(mktemp -d)
  in_language "$locale" wine "$build/progress_demo.exe" >/dev/null 2>&1 &
  demo=$!
  # The middle: deltas are being applied, the animation runs, OK is disabled.
  in_language "$locale" wine "$build/robot.exe" shot "$(wine_path "$shots")\\running.bmp" --wait-text "CRC" \
    </dev/null >"$shots/running.log"
  # The end: the outcome is the last line and OK waits for the user.
  in_language "$locale" wine "$build/robot.exe" shot "$(wine_path "$shots")\\done.bmp" --wait-enabled \
    </dev/null >"$shots/done.log"
  in_language "$locale" wine "$build/robot.exe" dialog --press-ok </dev/null >/dev/null
  wait "$demo"
  cat "$shots/running.log" "$shots/done.log"
  python3 "$root/tools/bmp_to_png.py" "$shots/running.bmp" "$root/docs/progress-running$suffix.png"
  python3 "$root/tools/bmp_to_png.py" "$shots/done.bmp" "$root/docs/progress-done$suffix.png"
  rm -rf "$shots"
  echo "screenshots: docs/progress-running$suffix.png docs/progress-done$suffix.png"
done
