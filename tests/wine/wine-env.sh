# Sourced by the Wine test scripts: a 32-bit Wine prefix of the project's own
# under build/, a private Xvfb display and a warm wineserver.
#   wine_up    start everything (idempotent within one shell)
#   wine_down  stop the wineserver and the display started here
ORVANE_ROOT=${ORVANE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$ORVANE_ROOT/build/wineprefix}
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:-fixme-all,err-all}

ORVANE_XVFB_PID=""

wine_display_up() {
  if [ -n "${ORVANE_DISPLAY_READY:-}" ]; then return 0; fi
  local n
  for n in $(seq 91 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    ORVANE_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      [ -e /tmp/.X11-unix/X$n ] && break
      sleep 0.1
    done
    if kill -0 "$ORVANE_XVFB_PID" 2>/dev/null; then
      export DISPLAY=:$n
      ORVANE_DISPLAY_READY=1
      return 0
    fi
  done
  echo "wine-env: could not start Xvfb" >&2
  return 1
}

wine_up() {
  wine_display_up || return 1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i >/dev/null 2>&1
    # Without a window manager every window close stalls; unmanaged windows do not.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p >/dev/null 2>&1 || true
}

wine_down() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$ORVANE_XVFB_PID" ]; then
    kill "$ORVANE_XVFB_PID" 2>/dev/null || true
    wait "$ORVANE_XVFB_PID" 2>/dev/null || true
    ORVANE_XVFB_PID=""
    unset ORVANE_DISPLAY_READY
  fi
}

# Unix path -> the Windows path Wine shows for it (through drive Z:).
wine_path() {
  local p
  p=$(readlink -f "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# The user's language under Wine comes from the locale. make_locale NAME
# compiles the C library's locale NAME (de_DE.UTF-8) into build/locales, so
# machines need not have it installed; LOCPATH must name that folder
# ($ORVANE_LOCALES) when in_language LOCALE COMMAND... runs COMMAND in it.
ORVANE_LOCALES=$ORVANE_ROOT/build/locales
make_locale() {
  [ -d "$ORVANE_LOCALES/$1" ] && return 0
  mkdir -p "$ORVANE_LOCALES"
  localedef -i "${1%%.*}" -f UTF-8 "$ORVANE_LOCALES/$1" >/dev/null 2>&1
  [ -d "$ORVANE_LOCALES/$1" ]
}

in_language() {
  local locale=$1
  shift
  LANG=$locale LC_ALL=$locale "$@"
}
