# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the editor's whole-program scripts.

# xdotool reads the text it types and the window names it looks for in the locale's encoding,
# and the program's texts are Russian: a shell with no locale (LANG unset, as after su -) would
# type and find nothing.
export LC_ALL=C.UTF-8

# e2e_own_desktop NAME SCRIPT ARGS...: runs SCRIPT again inside a desktop of its own and exits
# with its status, so that the mouse and keyboard it drives never meet other tests' windows;
# returns at once when already inside one.
e2e_own_desktop() {
  local name=$1
  shift
  [ -z "${EDITOR_E2E_DESKTOP:-}" ] || return 0
  local desk status=0
  desk=$(mktemp -d "/tmp/zorelik-$name-desk.XXXXXX")
  EDITOR_E2E_DESKTOP=1 "$(dirname "${BASH_SOURCE[0]}")/../../scripts/desktop.sh" "$desk" nosound \
    -- "$@" || status=$?
  rm -rf "$desk"
  exit $status
}

# e2e_install NAME PROGRAM: a copy of PROGRAM as $run/bin/zorelik, with the sound module beside
# it and its settings file at $ini; $pid, once set, is the program to end on exit.
e2e_install() {
  run=$(mktemp -d "/tmp/zorelik-$1-e2e.XXXXXX")
  pid=
  trap 'e2e_finish' EXIT
  mkdir -p "$run/bin"
  cp "$2" "$run/bin/zorelik"
  ln -s "$(dirname "$2")/lib" "$run/bin/lib"
  ini="$run/bin/zorelik.INI"
}

e2e_finish() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
  rm -rf "$run"
}
