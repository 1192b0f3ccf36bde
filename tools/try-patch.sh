#!/usr/bin/env bash
# tools/try-patch.sh PATCH.exe OLDDIR [--expect NEWDIR] [--timeout SECONDS]
#
# Tries a patch the way a player meets it, on Linux: a copy of OLDDIR laid
# out as an installed game (C:\Games\Orvane, named by the registry) in a
# private Wine prefix, the patch run headless on a private X display, its
# message boxes and final window read and answered (OK; Abort at a damage
# prompt, so that damage is never passed over), and the result compared with
# NEWDIR. Prints what the windows said, the exit code and the comparison.
# Exit 0 when the patch exited with 0 and the game equals NEWDIR (when
# given), 1 otherwise, 2 on bad arguments.
#
# Needs: wine (32-bit prefixes), Xvfb, python3, and `make build` (the robot
# that reads and presses the windows, build/win32/robot.exe). OLDDIR and the
# patch are never changed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

usage() {
  echo "tools/try-patch.sh: $1 (usage: tools/try-patch.sh PATCH.exe OLDDIR [--expect NEWDIR] [--timeout SECONDS])" >&2
  exit 2
}

patch="" old="" expect="" timeout=600
while [ $# -gt 0 ]; do
  case $1 in
    --expect) [ $# -ge 2 ] || usage "--expect needs NEWDIR"; expect=$2; shift 2 ;;
    --timeout) [ $# -ge 2 ] || usage "--timeout needs seconds"; timeout=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) usage "unknown option $1" ;;
    *) if [ -z "$patch" ]; then patch=$1; elif [ -z "$old" ]; then old=$1; else usage "unexpected argument $1"; fi
       shift ;;
  esac
done
[ -n "$patch" ] && [ -n "$old" ] || usage "needs PATCH.exe and OLDDIR"
[ -f "$patch" ] || usage "$patch is not a file"
[ -d "$old" ] || usage "$old is not a folder"
[ -z "$expect" ] || [ -d "$expect" ] || usage "$expect is not a folder"
case $timeout in ''|*[!0-9]*) usage "--timeout needs a whole number of seconds" ;; esac
robot_exe=$root/build/win32/robot.exe
[ -f "$robot_exe" ] || { echo "tools/try-patch.sh: $robot_exe is missing; run make build" >&2; exit 1; }
for tool in wine wineboot wineserver Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "tools/try-patch.sh: needs $tool installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/try-patch.XXXXXX")
export WINEPREFIX=$work/prefix
unset ORVANE_DISPLAY_READY
source "$root/tests/wine/wine-env.sh"
cleanup() {
  [ -n "${patch_pid:-}" ] && kill "$patch_pid" 2>/dev/null
  wine_down
  rm -rf "$work"
}
trap cleanup EXIT
echo "try-patch: preparing a private Wine prefix..."
wine_up || { echo "tools/try-patch.sh: cannot start Wine on a private display" >&2; exit 1; }

game=$WINEPREFIX/drive_c/Games/Orvane
mkdir -p "$game" "$work/run"
cp -r "$old/." "$game/"
wine reg add 'HKLM\Software\Quillstone\Orvane' /v MAIN /t REG_SZ /d 'C:\Games\Orvane' /f >/dev/null 2>&1
cp "$patch" "$work/run/patch.exe"

robot() { wine "$robot_exe" "$@" 2>/dev/null | tr -d '\r'; }
field() { printf '%s\n' "$2" | sed -n "s/^$1: //p" | head -1; }
# The robot's escaped text (\r, \n, \\, \xNN) as lines, indented.
shown() {
  python3 -c 'import re, sys
text = re.sub(r"\\(r|n|\\|x[0-9a-f]{2})",
              lambda m: {"r": "", "n": "\n", "\\": "\\"}.get(m.group(1), chr(int(m.group(1)[1:] or "0", 16))),
              sys.argv[1])
print("\n".join("  | " + line for line in text.rstrip("\n").split("\n")))' "$1"
}

echo "try-patch: running $(basename "$patch") on a copy of $old"
(cd "$work/run" && wine patch.exe >"$work/stdout" 2>/dev/null; echo $? >"$work/rc") &
patch_pid=$!
deadline=$((SECONDS + timeout))
while [ ! -f "$work/rc" ] && [ $SECONDS -lt $deadline ]; do
  box=$(robot box --timeout 300)
  if [ "$(field caption "$box")" != "" ]; then
    buttons=$(field buttons "$box")
    press=1
    case ",$buttons," in *,3,*) press=3 ;; esac  # Abort: never pass damage over
    echo "message box \"$(field caption "$box")\":"
    shown "$(field text "$box")"
    [ $press = 3 ] && echo "  (answered Abort)"
    robot box --press "$press" --timeout 5000 >/dev/null
    continue
  fi
  dialog=$(robot dialog --timeout 300)
  if [ "$(field ok "$dialog")" = "enabled" ]; then
    echo "window \"$(field caption "$dialog")\" said:"
    shown "$(field log "$dialog")"
    robot dialog --press-ok --timeout 5000 >/dev/null
  fi
  sleep 0.2
done
if [ ! -f "$work/rc" ]; then
  echo "try-patch: the patch did not finish within $timeout seconds"
  exit 1
fi
wait "$patch_pid" 2>/dev/null
patch_pid=""
rc=$(cat "$work/rc")
echo "exit code: $rc"
status=0
[ "$rc" = 0 ] || status=1
if [ -n "$expect" ]; then
  compared=$(python3 "$root/tests/wine/e2e/same_tree.py" "$game" "$expect")
  if [ "$compared" = same ]; then
    echo "the patched game equals $expect (names compared ignoring case)"
  else
    echo "the patched game differs from $expect:"
    printf '%s\n' "$compared" | sed 's/^/  /'
    status=1
  fi
fi
exit $status
