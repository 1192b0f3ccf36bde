#!/usr/bin/env bash
# Takes the README's pictures under Xvfb, in each of the patcher's five
# languages: the progress window in the middle of a simulated run and at its
# end, then, from a real patch of a small game, the refusal of a game newer
# than the patch and the prompt about a damaged file. Saved as PNG under
# docs/: progress-running.png, progress-done.png, refusal.png and prompt.png
# in English, progress-running-de.png and so on in the other languages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_WIN32_BUILD:-$root/build/win32}
for exe in progress_demo.exe robot.exe OrvanePatch.exe fakegame_1_85.exe fakegame_1_91.exe fakegame_1_92.exe; do
  [ -f "$build/$exe" ] || { echo "screenshots: $build/$exe is missing (make build)" >&2; exit 1; }
done
source "$root/tests/wine/wine-env.sh"
wine_up
export LOCPATH=$ORVANE_LOCALES

# A small game at 1.85 and a patch to 1.91 made the way publishers make one.
work=$(mktemp -d)
trap 'rm -rf "$work"; wine_down' EXIT
mkdir -p "$work/old/DATA" "$work/new/DATA"
cp "$build/fakegame_1_85.exe" "$work/old/OrvaneEmberline.exe"
cp "$build/fakegame_1_91.exe" "$work/new/OrvaneEmberline.exe"
printf 'old map' >"$work/old/DATA/MAP.DAT"
printf 'new map' >"$work/new/DATA/MAP.DAT"
"$root/build/host/orvpack" diff "$work/old" "$work/new" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
"$root/build/host/orvpack" build "$work/pkg" -o "$work/patch.exe" --stub "$build/OrvanePatch.exe" >/dev/null
game_key='HKLM\Software\Quillstone\Orvane'
wine reg add "$game_key" /v MAIN /t REG_SZ /d "$(wine_path "$work")\\game" /f >/dev/null 2>&1
robot() { in_language "$locale" wine "$build/robot.exe" "$@" </dev/null; }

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

  # The refusal: the game is newer than the patch.
  rm -rf "$work/game"
  mkdir -p "$work/game"
  cp "$build/fakegame_1_92.exe" "$work/game/OrvaneEmberline.exe"
  (cd "$work" && in_language "$locale" wine "$work/patch.exe" >/dev/null 2>&1) &
  patch=$!
  robot shot "$(wine_path "$shots")\refusal.bmp" --box >"$shots/refusal.log"
  robot box --press 1 >/dev/null
  wait "$patch" || true
  # The prompt: a file of the game is damaged.
  rm -rf "$work/game"
  cp -r "$work/old" "$work/game"
  printf 'damaged' >"$work/game/DATA/MAP.DAT"
  (cd "$work" && in_language "$locale" wine "$work/patch.exe" >/dev/null 2>&1) &
  patch=$!
  robot shot "$(wine_path "$shots")\prompt.bmp" --box >"$shots/prompt.log"
  robot box --press 3 >/dev/null
  robot dialog --wait-enabled --press-ok >/dev/null
  wait "$patch" || true
  cat "$shots/refusal.log" "$shots/prompt.log"
  python3 "$root/tools/bmp_to_png.py" "$shots/refusal.bmp" "$root/docs/refusal$suffix.png"
  python3 "$root/tools/bmp_to_png.py" "$shots/prompt.bmp" "$root/docs/prompt$suffix.png"
  rm -rf "$shots"
  echo "screenshots: docs/progress-running$suffix.png docs/progress-done$suffix.png docs/refusal$suffix.png" \
    "docs/prompt$suffix.png"
done
