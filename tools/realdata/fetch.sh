#!/usr/bin/env bash
# Downloads the real version pairs of tools/realdata/pairs.txt (two published
# versions of one Debian package each) with apt-get download, unpacks them with
# dpkg-deb -x and lays each out as an installed game: no symbolic links, and
# an OrvaneEmberline.exe that reports the game version given for it.
#   tools/realdata/fetch.sh [NAME...]       every pair, or the ones named
# Each pair lands in $ORVANE_REALDATA_CACHE/NAME (default build/realdata-cache)
# as old/, new/, ASKED (the line of pairs.txt it was fetched for) and READY
# ("PACKAGE OLD NEW OLD-GAME NEW-GAME" as fetched) written last; a pair whose
# READY is there for the same line is not fetched again. When a listed version
# is no longer offered by the configured repositories, the two newest offered
# versions stand in. Exit 0: every pair ready; 1: a pair failed; 3: a pair could
# not be fetched because the repository cannot be reached or offers too little.
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CACHE=${ORVANE_REALDATA_CACHE:-$ROOT/build/realdata-cache}
GAMES=${ORVANE_FAKEGAME_DIR:-$ROOT/build/win32}
PAIRS=$ROOT/tools/realdata/pairs.txt

say() { echo "realdata: $*" >&2; }

# Versions of PACKAGE the repositories offer, newest first as apt-cache lists
# them (empty when none).
offered() {
  apt-cache madison "$1" 2>/dev/null | awk -F'|' '{ gsub(/ /, "", $2); if (!seen[$2]++) print $2 }'
}

lists_updated=0
versions_of() {
  local v
  v=$(offered "$1")
  if [ -z "$v" ] && [ "$lists_updated" -eq 0 ] && [ "$(id -u)" -eq 0 ]; then
    lists_updated=1
    timeout 300 apt-get update -qq -o Acquire::Retries=0 -o Acquire::http::Timeout=20 >/dev/null 2>&1
    v=$(offered "$1")
  fi
  printf '%s\n' "$v" | sed '/^$/d'
}

# download PACKAGE VERSION DIR: the .deb lands in DIR; prints its path.
download() {
  local sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
  (cd "$3" && timeout 900 apt-get download -qq "${sandbox[@]}" -o Acquire::Retries=1 \
     -o Acquire::http::Timeout=30 "$1=$2" >/dev/null 2>"$3/apt.err") || {
    say "apt-get download $1=$2 failed: $(tail -1 "$3/apt.err")"
    return 1
  }
  ls "$3"/*.deb 2>/dev/null | head -1
}

# lay_out DEB GAME-VERSION DIR
lay_out() {
  local exe=$GAMES/fakegame_${2//./_}.exe
  mkdir -p "$3"
  dpkg-deb -x "$1" "$3" || { say "dpkg-deb -x $1 failed"; return 1; }
  python3 "$ROOT/tools/realdata/game_folder.py" "$3" >/dev/null || return 1
  cp "$exe" "$3/OrvaneEmberline.exe"
}

# The download size of PACKAGE=VERSION in MB, or "?" when apt does not say.
download_mb() {
  apt-cache show "$1=$2" 2>/dev/null | awk '/^Size:/ { printf "%d", ($2 + 999999) / 1000000; found = 1; exit }
                                            END { if (!found) printf "?" }'
}

# fetch_pair NAME PACKAGE OLD NEW OLD-GAME NEW-GAME; returns 0, 1 or 3.
fetch_pair() {
  local name=$1 package=$2 old=$3 new=$4 oldGame=$5 newGame=$6
  local dir=$CACHE/$name asked="$package $old $new $oldGame $newGame"
  if [ -f "$dir/READY" ] && [ "$(cat "$dir/ASKED" 2>/dev/null)" = "$asked" ]; then
    say "$name: cached ($(cat "$dir/READY"))"
    return 0
  fi
  for g in "$oldGame" "$newGame"; do
    if [ ! -f "$GAMES/fakegame_${g//./_}.exe" ]; then
      say "$name: no game executable for $g in $GAMES (run make build first)"
      return 1
    fi
  done
  local versions
  versions=$(versions_of "$package")
  if [ -z "$versions" ]; then
    say "$name: the package repository cannot be reached or does not offer $package"
    return 3
  fi
  if ! grep -qxF -- "$old" <<<"$versions" || ! grep -qxF -- "$new" <<<"$versions"; then
    if [ "$(wc -l <<<"$versions")" -lt 2 ]; then
      say "$name: the repositories offer only $(tr '\n' ' ' <<<"$versions")of $package"
      return 3
    fi
    new=$(sed -n 1p <<<"$versions")
    old=$(sed -n 2p <<<"$versions")
    say "$name: $3 and $4 are not both offered; taking the two newest, $old and $new"
  fi

  say "$name: downloading $package $old and $new ($(download_mb "$package" "$old") MB and" \
      "$(download_mb "$package" "$new") MB) from the Debian repositories into $CACHE"
  local work
  mkdir -p "$CACHE"
  work=$(mktemp -d "$CACHE/.$name.XXXXXX")
  mkdir -p "$work/deb-old" "$work/deb-new"
  local oldDeb newDeb
  oldDeb=$(download "$package" "$old" "$work/deb-old") && newDeb=$(download "$package" "$new" "$work/deb-new") || {
    rm -rf "$work"
    return 3
  }
  if ! lay_out "$oldDeb" "$oldGame" "$work/old" || ! lay_out "$newDeb" "$newGame" "$work/new"; then
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work/deb-old" "$work/deb-new"
  echo "$asked" >"$work/ASKED"
  echo "$package $old $new $oldGame $newGame" >"$work/READY"
  rm -rf "$dir"
  mv "$work" "$dir"
  say "$name: ready in $dir ($(du -sh "$dir/old" | cut -f1) and $(du -sh "$dir/new" | cut -f1))"
}

# pairs_to_fetch: the names of the pairs that are not cached for their line.
pairs_to_fetch() {
  while read -r name package old new oldGame newGame; do
    case "$name" in ''|'#'*) continue ;; esac
    if [ "$#" -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF -- "$name"; then continue; fi
    [ "$(cat "$CACHE/$name/ASKED" 2>/dev/null)" = "$package $old $new $oldGame $newGame" ] &&
      [ -f "$CACHE/$name/READY" ] && continue
    printf '%s ' "$name"
  done <"$PAIRS"
}

pending=$(pairs_to_fetch "$@")
[ -n "$pending" ] && say "pairs to download first, two Debian package versions each (tools/realdata/pairs.txt): $pending"

status=0
while read -r name package old new oldGame newGame; do
  case "$name" in ''|'#'*) continue ;; esac
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF -- "$name"; then continue; fi
  fetch_pair "$name" "$package" "$old" "$new" "$oldGame" "$newGame"
  rc=$?
  if [ "$rc" -ne 0 ] && [ "$status" -ne 1 ]; then status=$rc; fi
done <"$PAIRS"
exit "$status"
