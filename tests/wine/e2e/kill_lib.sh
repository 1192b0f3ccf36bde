# Runs killed at chosen instants and run again: the game folders, the patches
# made from them by `orvpack diff`, and the check that a run cut short is
# finished by the next one. Sourced after lib.sh.

# make_kill_folders WORK [SAMPLE_ARGS...]: WORK/1.85, 1.88 and 1.91 (the
# sample game plus the files of kill_folders.py; 1.88 reports its version),
# WORK/patch.exe from 1.85 to 1.91 and WORK/chain.exe through 1.88, both
# made by `orvpack diff`.
make_kill_folders() {
  local work=$1
  shift
  rm -rf "$work"
  mkdir -p "$work"
  "$ORVANE_ROOT/build/host/sample_game" "$work/sample" "$@" >/dev/null
  mv "$work/sample/game-1.85" "$work/1.85"
  mv "$work/sample/game-1.91" "$work/1.91"
  rm -rf "$work/sample"
  python3 "$E2E_HERE/kill_folders.py" "$work"
  cp "$E2E_BUILD/fakegame_1_88.exe" "$work/1.88/OrvaneEmberline.exe"
  "$E2E_ORVPACK" diff "$work/1.85" "$work/1.91" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null
  build_patch "$work/pkg" "$work/patch.exe"
  "$E2E_ORVPACK" diff "$work/1.91" --to 1.91 --from 1.85 "$work/1.85" --from 1.88 "$work/1.88" \
    -o "$work/chain" >/dev/null
  build_patch "$work/chain" "$work/chain.exe"
}

# changed_files OLD NEW: the files both hold with other bytes, as the delta
# pass meets them (entry names in capitals, code-unit order), one a line,
# with slashes and the letter case of OLD.
changed_files() {
  python3 - "$1" "$2" <<'PY'
import os, sys
old, new = sys.argv[1], sys.argv[2]
found = []
for folder, _, names in os.walk(old):
    for name in names:
        rel = os.path.relpath(os.path.join(folder, name), old)
        other = os.path.join(new, rel)
        if rel.lower() == "orvaneemberline.exe" or not os.path.exists(other):
            continue
        if open(os.path.join(old, rel), "rb").read() != open(other, "rb").read():
            found.append(rel)
for rel in sorted(found, key=lambda r: r.replace("/", "\\").upper().encode()):
    print(rel)
PY
}

# scratch_name REL SUFFIX: the name the patcher gives a scratch file of REL
# (its folder as on disk, its own name in the entry's capitals).
scratch_name() {
  local dir=${1%/*} base=${1##*/}
  [ "$dir" = "$1" ] && dir="" || dir="$dir/"
  printf '%s%s%s' "$dir" "${base^^}" "$2"
}

# kill_at GAME PATCH CONDITION: runs the patch over GAME and kills it when
# the condition of kill_when.py holds; sets KILLED to its verdict.
kill_at() {
  launch_patch "$2"
  KILLED=$(python3 "$E2E_HERE/kill_when.py" "$LAUNCH_PID" "$1" "$3" "${KILL_TIMEOUT:-60}")
  kill_patch
}

# kill_then_finish NAME PATCH OLD NEW CONDITION...: a game installed from
# OLD, the patch killed at each CONDITION in turn, then run to the end: it
# must succeed and leave NEW byte for byte, names spelled as OLD spelled them.
kill_then_finish() {
  local name=$1 patch=$2 old=$3 new=$4 game=$E2E_WORK/kill-game condition
  shift 4
  install_copy "$old" "$game"
  for condition in "$@"; do
    kill_at "$game" "$patch" "$condition"
    check "$name: killed at $condition" "$KILLED" "killed"
  done
  run_to_the_end "$patch"
  check_contains "$name: the rerun says applied" "$(field log "$DIALOG")" "has been applied successfully."
  check "$name: the rerun's exit code" "$PATCH_RC" "0"
  check "$name: the game equals the new version" \
    "$(python3 "$E2E_HERE/same_tree.py" "$game" "$new" --names-of "$old")" "same"
}
