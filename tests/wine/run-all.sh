#!/usr/bin/env bash
# Runs every Wine test: the Win32 unit tests, then each end-to-end script in
# tests/wine/e2e. Ends with one line "wine: N passed, N failed".
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
source "$here/e2e/lib.sh"

wine_up || { echo "wine: 0 passed, 1 failed"; exit 1; }
trap wine_down EXIT

unit_passed=0
unit_failed=0
if [ -x "$E2E_BUILD/wine_unit_tests.exe" ] || [ -f "$E2E_BUILD/wine_unit_tests.exe" ]; then
  scratch=$(mktemp -d "$ORVANE_ROOT/build/wine-unit.XXXXXX")
  (cd "$scratch" && cp "$E2E_BUILD/robot.exe" "$E2E_BUILD/fakegame_1_91.exe" . 2>/dev/null; \
   timeout 900 wine "$E2E_BUILD/wine_unit_tests.exe" --gtest_color=no) >"$scratch.log" 2>&1
  rc=$?
  unit_passed=$(grep -cE '^\[       OK \] ' "$scratch.log")
  unit_failed=$(grep -E '^\[  FAILED  \] [A-Za-z_0-9]+\.' "$scratch.log" | sort -u | wc -l)
  if [ "$rc" -ne 0 ] && [ "$unit_failed" -eq 0 ]; then unit_failed=1; fi
  if [ "$unit_failed" -ne 0 ]; then
    echo "--- Win32 unit tests failed (log: $scratch.log)"
    grep -E '^\[  FAILED  \]|Failure|error' "$scratch.log" | head -40
  fi
  echo "Win32 unit tests: $unit_passed passed, $unit_failed failed"
  rm -rf "$scratch"
else
  echo "Win32 unit tests: not built"
  unit_failed=1
fi

for script in "$here"/e2e/test_*.sh; do
  [ -f "$script" ] || continue
  source "$script"
done

total_passed=$((unit_passed + E2E_PASSED))
total_failed=$((unit_failed + E2E_FAILED))
echo "wine: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
