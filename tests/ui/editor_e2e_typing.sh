#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Types into the real program's rule editor on a real X server and reads the settings file:
# a renamed rule (with a "," that the name field refuses) and a new start time reach the file
# at once. The rule is switched off so that the clock can never fire it mid-test.
# Usage: editor_e2e_typing.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/editor_e2e_lib.sh"
e2e_own_desktop editor "$0" "$@"
e2e_install editor "$program"
printf '%s\r\n' '[Main]' 'RingOnEvent=1' 'ScreenSaverOff=0' '[TVConfig]' 'TVPath=' 'TVTitle=XYZ' \
  '[Scheduler]' 'RightsAmount=1' 'Right1=Утро,F,0700-0715,0:1111100,0,0,1:/bin/true' |
  iconv -f UTF-8 -t CP1251 >"$ini"

"$run/bin/zorelik" >"$run/log" 2>&1 &
pid=$!
title='Зорелик v.1.03'
wait_for() {  # wait_for SECONDS COMMAND...
  local i
  for ((i = 0; i < $1 * 10; i++)); do "${@:2}" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
fail() { echo "FAIL: $*" >&2; cat "$run/log" >&2; echo "--- settings file:" >&2; iconv -f CP1251 -t UTF-8 "$ini" >&2 || true; exit 1; }
wait_for 20 xdotool search --pid "$pid" --name "$title" || fail "no main window"
# It starts in the tray; a second start brings the running one's window up.
timeout 10 "$run/bin/zorelik" >>"$run/log" 2>&1 || true
visible() { xdotool search --onlyvisible --pid "$pid" --name "$title"; }
wait_for 10 visible || fail "the window did not come up"
win=$(visible | head -n1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win"
sleep 0.5

rule() { iconv -f CP1251 -t UTF-8 "$ini" | tr -d '\r' | sed -n 's/^Right1=//p'; }
rule_is() { [ "$(rule)" = "$1" ]; }

# The window manager may still be placing the window: wait until it stays put.
place() { xwininfo -id "$win" | grep -E 'Absolute|Height'; }
settled() { local a; a=$(place); sleep 0.3; [ "$a" = "$(place)" ]; }
wait_for 10 settled || fail "the window does not settle"
geometry=$(xwininfo -id "$win")
left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
height=$(sed -n 's/.*Height: *//p' <<<"$geometry")
# The editor fills the top of the client area, under the menu bar (the rest of the client area
# is 311 pixels high); the points given to click are the centres of the name field and of the
# first time field.
menu=$((height - 311))
click() {
  xdotool mousemove --sync $((left + $1)) $((top + menu + $2))
  sleep 0.3
  xdotool click 1
  sleep 0.5
}

click 335 31
xdotool key --clearmodifiers ctrl+a
# xdotool types a letter missing from the keymap by binding it to a spare key for a moment, and
# a program reading the event late can see the key already bound to the next letter. Binding the
# Cyrillic letters to keys of their own first takes that race away.
xmodmap -e 'keycode 200 = Cyrillic_pe Cyrillic_PE' -e 'keycode 201 = Cyrillic_o Cyrillic_O' \
        -e 'keycode 202 = Cyrillic_de Cyrillic_DE' -e 'keycode 203 = Cyrillic_hardsign Cyrillic_HARDSIGN' \
        -e 'keycode 204 = Cyrillic_io Cyrillic_IO' -e 'keycode 205 = Cyrillic_em Cyrillic_EM'
xdotool type --delay 60 'Подъём, 7'
wait_for 5 rule_is 'Подъём 7,F,0700-0715,0:1111100,0,0,1:/bin/true' || fail "renamed rule: $(rule)"

click 530 31
xdotool key --clearmodifiers Home
xdotool type --delay 60 '0815'
wait_for 5 rule_is 'Подъём 7,F,0815-0715,0:1111100,0,0,1:/bin/true' || fail "new start time: $(rule)"
echo "PASS"
