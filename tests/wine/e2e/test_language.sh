# The player's own language: with the user's language set through the locale
# (as Wine takes it from LANG), a refusal box and the progress window speak
# that language; a regional variant speaks its language, and a language the
# patch does not have speaks English.

language_tests() {
  local work=$E2E_WORK/language
  rm -rf "$work"
  mkdir -p "$work/old/DATA" "$work/new/DATA"
  cp "$E2E_BUILD/fakegame_1_85.exe" "$work/old/OrvaneEmberline.exe"
  cp "$E2E_BUILD/fakegame_1_91.exe" "$work/new/OrvaneEmberline.exe"
  printf 'old map' >"$work/old/DATA/MAP.DAT"
  printf 'new map' >"$work/new/DATA/MAP.DAT"
  "$E2E_ORVPACK" diff "$work/old" "$work/new" --from 1.85 --to 1.91 -o "$work/pkg" >/dev/null 2>&1
  build_patch "$work/pkg" "$work/patch.exe"
  local saved_locpath=${LOCPATH-}
  export LOCPATH=$ORVANE_LOCALES

  # locale | the box for a newer game | the first line of the progress
  # window | the box of a program without a package (once a fixed English text)
  local cases=(
    "en_US.UTF-8|The version of Orvane (1.92) \\nis more recent than this patch version (1.91).|Verifying Orvane, version 1.85...|DATA Resources not found."
    "de_DE.UTF-8|Die Orvane-Version (1.92) \\nist neuer als diese Patch-Version (1.91).|Orvane wird überprüft, Version 1.85...|Keine DATA-Ressourcen gefunden."
    "fr_FR.UTF-8|La version d'Orvane (1.92) \\nest plus récente que la version de ce patch (1.91).|Vérification d'Orvane, version 1.85...|Ressources DATA introuvables."
    "it_IT.UTF-8|La versione di Orvane (1.92) \\nè più recente di questa versione della patch (1.91).|Verifica di Orvane, versione 1.85...|Risorse DATA non trovate."
    "es_ES.UTF-8|La versión de Orvane (1.92) \\nes más reciente que la versión de este parche (1.91).|Verificando Orvane, versión 1.85...|No se encontraron recursos DATA."
    "de_AT.UTF-8|Die Orvane-Version (1.92) \\nist neuer als diese Patch-Version (1.91).|Orvane wird überprüft, Version 1.85...|Keine DATA-Ressourcen gefunden."
    "pl_PL.UTF-8|The version of Orvane (1.92) \\nis more recent than this patch version (1.91).|Verifying Orvane, version 1.85...|DATA Resources not found."
  )
  local entry locale box_text first_line bare_text box
  for entry in "${cases[@]}"; do
    IFS='|' read -r locale box_text first_line bare_text <<<"$entry"
    if ! make_locale "$locale"; then
      check "language $locale: locale compiled" "no" "yes"
      continue
    fi
    make_game "$work/game" 1.92
    in_language "$locale" start_patch "$work/patch.exe"
    box=$(in_language "$locale" robot box --press 1 --timeout 30000 | iconv -f CP1252 -t UTF-8)
    finish_patch
    check "language $locale: refusal box" "$(field text "$box")" "$box_text"

    in_language "$locale" start_patch "$E2E_BUILD/OrvanePatch.exe"
    box=$(in_language "$locale" robot box --press 1 --timeout 30000 | iconv -f CP1252 -t UTF-8)
    finish_patch
    check "language $locale: box of a program without a package" "$(field text "$box")" "$bare_text"

    make_game "$work/game" 1.85
    cp -r "$work/old/DATA" "$work/game/"
    in_language "$locale" launch_patch "$work/patch.exe"
    DIALOG=$(in_language "$locale" robot dialog --wait-enabled --press-ok --timeout 60000 | iconv -f CP1252 -t UTF-8)
    wait_patch
    check "language $locale: first line of the progress window" "$(field log "$DIALOG" | sed 's/\\r\\n.*//')" \
      "$first_line"
    check "language $locale: exit code" "$PATCH_RC" "0"
  done
  if [ -n "$saved_locpath" ]; then LOCPATH=$saved_locpath; else unset LOCPATH; fi
  remove_game_key
  rm -rf "$work"
}

language_tests
