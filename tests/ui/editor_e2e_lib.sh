# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the editor's whole-program scripts.

# xdotool reads the text it types and the window names it looks for in the locale's encoding,
# and the program's texts are Russian: a shell with no locale (LANG unset, as after su -) would
# type and find nothing.
export LC_ALL=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/desktop.sh"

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

# What the editor's scenario scripts share: the windows' names, waiting, reading the settings
# file and the firings ($run, $ini, $fired, $pid and $scenario are the script's own).
title='Зорелик v.1.03'
report='^Zorelik$'          # the error report's caption: the program's name
message='^Сообщение\.\.\.$' # the message box's caption
wait_for() {  # wait_for SECONDS COMMAND...
  local i
  for ((i = 0; i < $1 * 10; i++)); do "${@:2}" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
fail() {
  echo "FAIL ($scenario): $*" >&2
  cat "$run/log" >&2
  echo "--- settings file:" >&2
  iconv -f CP1251 -t UTF-8 "$ini" >&2 || true
  exit 1
}
rule() { iconv -f CP1251 -t UTF-8 "$ini" | tr -d '\r' | sed -n "s/^Right${1:-1}=//p"; }
# For wait_for, which runs a command again and again: these read the files afresh each time.
rule_is() { [ "$(rule "${2:-1}")" = "$1" ]; }  # rule_is TEXT [NUMBER]
box() { xdotool search --onlyvisible --name "$1"; }
gone() { ! box "$1"; }
no_box() { ! box "$report" >/dev/null 2>&1 && ! box "$message" >/dev/null 2>&1; }
fired_count() { [ -f "$fired" ] && wc -l <"$fired" || echo 0; }
fired_is() { [ "$(fired_count)" -eq "$1" ]; }
visible() { desktop_shown_window "$pid" "$title"; }  # the main window while it is mapped
# A click at a point of the editor ($left, $top and $menu: the window's corner, found by the
# script's locate) and keys for the focused window.
click() {
  xdotool mousemove --sync $((left + $1)) $((top + menu + $2))
  sleep 0.3
  xdotool click 1
  sleep 0.5
}
key() { xdotool key --clearmodifiers "$@"; }
# Answers a box with OK, and waits until it is gone.
close_box() {
  local id
  id=$(box "$1" | head -n1)
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id" || true
  key Return
  wait_for 5 gone "$1" || fail "the box $1 stays"
}
