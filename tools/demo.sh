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

show_dialog() {
  printf '   caption: %s\n' "$(field caption "$1")"
  printf '%s\n' "$(field log "$1")" | sed 's/\\r\\n/\n/g; s/\\\\/\\/g' | sed '/^$/d; s/^/   | /'
}
# Runs the patch and shows its progress window's final report.
run_patch() {
  start_patch "$1"
  local dialog
  if [ -n "$interactive" ]; then
    dialog=$(robot dialog --wait-enabled --timeout 600000)
    printf '   press OK in the window to finish\n'
  else
    dialog=$(robot dialog --wait-enabled --press-ok --timeout 120000)
  fi
  finish_patch
  show_dialog "$dialog"
  echo "   exit code $PATCH_RC"
  [ "$PATCH_RC" = 0 ] || { echo "demo: the patch run failed"; exit 1; }
}

rm -rf "$work"
mkdir -p "$work"
size_flag=""
[ -n "${DEMO_LARGE:-}" ] && size_flag=--large

say "A sample Orvane 1.85 installation, its 1.91 successor and the package between them"
"$root/build/host/sample_game" "$work/sample" $size_flag | sed 's/^/   /'

say "A publisher builds the 1.91 patch with orvpack"
"$orvpack" build "$work/sample/package" -o "$work/OrvanePatch-1.91.exe" --stub "$build/OrvanePatch.exe" | sed 's/^/   /'
printf '   %s: %s bytes\n' OrvanePatch-1.91.exe "$(stat -c %s "$work/OrvanePatch-1.91.exe")"

game=$work/game
install_game() {
  rm -rf "$game"
  cp -r "$work/sample/game-1.85" "$game"
  set_game_folder "$(wine_path "$game")"
}

say "A player whose game is at 1.70 runs it: too old for this patch"
install_game
cp "$build/fakegame_1_70.exe" "$game/OrvaneEmberline.exe"
start_patch "$work/OrvanePatch-1.91.exe"
read_box
finish_patch
echo "   exit code $PATCH_RC"

say "A player whose game is at 1.85 runs it"
install_game

run_patch "$work/OrvanePatch-1.91.exe"
verdict=$(python3 "$root/tests/wine/e2e/same_tree.py" "$game" "$work/sample/game-1.91")
if [ "$verdict" = same ]; then
  echo "   the game folder now equals Orvane 1.91 byte for byte"
else
  printf '   the game folder differs from Orvane 1.91:\n%s\n' "$verdict"
  exit 1
fi

say "The same patch run again on the updated game: whole files again, then a check of 1.91"
run_patch "$work/OrvanePatch-1.91.exe"

echo
echo "demo: the 1.91 patch refused a 1.70 game, brought the sample game from 1.85 to 1.91 byte for byte under Wine, and ran again cleanly on 1.91"
