# Sourced by tools/bench/run.sh (Wine is up, $WORK is the scratch folder):
# start-up of the patcher under Wine to its first window, for packages of
# 0.3 MB and 200 MB, against a trivial Win32 program that shows a box.
# The probe starts each program itself and polls for its window; each round
# starts the trivial program and then the patch, and ratios are taken round
# by round.

startup_bench() {
  local work=$WORK/startup
  local probe=build/win32/bench_startup_probe.exe
  local trivial=build/win32/bench_trivial_box.exe
  mkdir -p "$work"
  cmake --build build/win32 -j2 --target OrvanePatch bench_startup_probe bench_trivial_box fakegame_1_70 \
    fakegame_1_85 >/dev/null

  # Two patches from 1.75 on to 1.91 whose packages differ only in size.
  local pkg size
  for pkg in small:300000 big:200000000; do
    size=${pkg#*:}
    pkg=${pkg%%:*}
    mkdir -p "$work/$pkg/VERSION" "$work/$pkg/ALL"
    printf '1.91\r\n' >"$work/$pkg/VERSION/VERSION.TXT"
    printf '1.75\r\n' >"$work/$pkg/VERSION/REQUIRED_FOR_PATCH.TXT"
    printf '1\r\n' >"$work/$pkg/VERSION/ISPATCH.TXT"
    head -c "$size" /dev/urandom >"$work/$pkg/ALL/DATA.BIN"
    build/host/orvpack build "$work/$pkg" -o "$work/$pkg.exe" --stub build/win32/OrvanePatch.exe >/dev/null
    rm -rf "$work/$pkg"
  done
  printf '\n== start-up under Wine to the first window (patch files of %s and %s bytes; file alignment %s) ==\n' \
    "$(stat -c %s "$work/small.exe")" "$(stat -c %s "$work/big.exe")" \
    "$(i686-w64-mingw32-objdump -p "$work/big.exe" | awk '/FileAlignment/ { print "0x" $2 }')"

  local game=$work/game key='HKLM\Software\Quillstone\Orvane'
  # startup_case LABEL KIND PROGRAM: RUNS rounds of the trivial box, then
  # PROGRAM; prints min and median seconds, the median ratio and peak memory.
  startup_case() {
    local label=$1 kind=$2 program=$3
    local t=() r=() m=() base mine kb
    while read -r base mine kb; do
      t+=("$mine") r+=("$(calc "$mine / $base")") m+=("$kb")
    done < <(wine "$probe" "$kind" "$RUNS" "$(wine_path "$trivial")" "$(wine_path "$program")" | tr -d '\r')
    [ "${#t[@]}" -eq "$RUNS" ] || { printf '%-34s no window\n' "$label"; return 0; }
    local ratio
    ratio=$(printf '%s\n' "${r[@]}" | median)
    printf '%-34s %7.3f %8.3f %9.2f %4s %8.1f\n' "$label" "$(printf '%s\n' "${t[@]}" | sort -g | head -1)" \
      "$(printf '%s\n' "${t[@]}" | median)" "$ratio" "$(awk "BEGIN { print ($ratio <= 1.1) ? \"ok\" : \"HIGH\" }")" \
      "$(calc "$(printf '%s\n' "${m[@]}" | median) / 1024")"
  }
  printf '%-34s %7s %8s %9s %4s %8s\n' "" "min s" "median s" "x trivial" "" "peak MB"
  wine reg delete "$key" /f >/dev/null 2>&1 || true
  wine "$probe" box 1 "$(wine_path "$trivial")" "$(wine_path "$trivial")" >/dev/null  # warm-up: Wine's files
  startup_case "trivial program's box" box "$trivial"
  startup_case "not installed box, 0.3 MB" box "$work/small.exe"
  startup_case "not installed box, 200 MB" box "$work/big.exe"
  # An installed 1.70 is refused after the package has been opened and read.
  mkdir -p "$game"
  cp build/win32/fakegame_1_70.exe "$game/OrvaneEmberline.exe"
  wine reg add "$key" /v MAIN /t REG_SZ /d "$(wine_path "$game")" /f >/dev/null 2>&1
  startup_case "version required box, 0.3 MB" box "$work/small.exe"
  startup_case "version required box, 200 MB" box "$work/big.exe"
  # An installed 1.85 is accepted: the progress window opens (the probe then ends the run).
  cp build/win32/fakegame_1_85.exe "$game/OrvaneEmberline.exe"
  startup_case "progress window, 0.3 MB" dialog "$work/small.exe"
  startup_case "progress window, 200 MB" dialog "$work/big.exe"
  wine reg delete "$key" /f >/dev/null 2>&1 || true
  echo "(goal: <= 1.1 x the trivial program's box, with peak memory that does not grow with the package;"
  echo " times run from CreateProcess to the window being visible, Wine's process start-up included)"
  rm -rf "$work"
}

startup_bench
