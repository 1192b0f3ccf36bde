# The patch as Windows sees it before it runs: orvpack keeps the stub's
# application manifest, and the system reads from it the administrator
# rights, the supported versions, the DPI awareness and the classic common
# controls. The robot asks the system itself, through an activation context
# made from the built patch.

manifest_tests() {
  local work=$E2E_WORK/manifest
  sample_patch "$work" --seed 7

  local seen
  seen=$(robot manifest "$(wine_path "$work/patch.exe")")
  check "manifest: execution level" "$(field 'run level' "$seen")" "requireAdministrator"
  check "manifest: no UI access" "$(field 'ui access' "$seen")" "0"
  check "manifest: supported Windows" "$(field 'supported os' "$seen")" "Vista,7,8,8.1,10"
  check "manifest: DPI aware" "$(field 'dpi aware' "$seen")" "true"
  # The system's own common controls, not the side-by-side version 6: the
  # message boxes must not depend on comctl32.
  local controls
  controls=$(field 'common controls' "$seen" | tr 'A-Z' 'a-z')
  check "manifest: classic common controls" "$controls" 'c:\\windows\\system32\\comctl32.dll'

  # A program without a manifest is told apart.
  seen=$(robot manifest "$(wine_path "$E2E_BUILD/fakegame_1_91.exe")")
  check_contains "manifest: none in the fake game" "$seen" "error: no manifest"
  rm -rf "$work"
}

manifest_tests
