#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's windows through the accessibility bus, as a screen reader meets them: a
# rule fires and brings the main window up, "Настройка" opens the TV settings window, and the
# walk of both trees finds every interactive control named, with a name of its own; the main
# window says which rule it shows. The same walk over the editor's windows with two controls
# planted without a name must fail on both.
# Usage: editor_e2e_accessible.sh PROGRAM PLANTED
set -euo pipefail
program=$(realpath "$1")
planted=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/editor_e2e_lib.sh"
e2e_own_desktop accessible "$0" "$@"
e2e_install accessible "$program"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 0; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 0; }
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
fail() { echo "FAIL: $*" >&2; cat "$run/log" >&2 || true; exit 1; }

# The accessibility bus beside the desk's session bus; ended with the test.
"$launcher" --launch-immediately >"$run/launcher.log" 2>&1 &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true; e2e_finish' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Due five seconds after the start (the clock set to 08:46:55).
printf '%s\r\n' '[Main]' 'RingOnEvent=0' 'ScreenSaverOff=0' '[TVConfig]' 'TVPath=' 'TVTitle=XYZ' \
  '[Scheduler]' 'RightsAmount=2' 'Right1=Утро,F,0700-0715,0:1111100,0,0,1:/bin/true' \
  'Right2=Подъём,T,0847-2358,0:1111111,0,0,1:/bin/true' | iconv -f UTF-8 -t CP1251 >"$ini"
LD_PRELOAD=$faketime FAKETIME="@2026-12-28 08:46:55" FAKETIME_DONT_FAKE_MONOTONIC=1 \
  "$run/bin/zorelik" >"$run/log" 2>&1 &
pid=$!
# The main window once mapped (the tray icon's small window can carry the same name).
up() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" --name 'Зорелик v' 2>/dev/null); do
    [ "$(xwininfo -id "$w" | sed -n 's/.*Width: *//p')" -gt 200 ] && return 0
  done
  return 1
}
# A second start brings the window up from the tray; the rule fires while it is shown.
sleep 1
timeout 10 "$run/bin/zorelik" >>"$run/log" 2>&1 || true
for ((i = 0; i < 100; i++)); do up && break; sleep 0.1; done
up || fail "the window did not come up"
sleep 6
/usr/bin/python3 "$here/a11y_walk.py" Зорелик 'Зорелик v.1.03' 'Настройка программы-телевизора' \
  --click Настройка --rule Подъём || fail "the program's windows"
kill "$pid"; wait "$pid" || true; pid=

# The walk catches what it is there to catch.
"$planted" >"$run/log" 2>&1 &
pid=$!
out=$(/usr/bin/python3 "$here/a11y_walk.py" a11y_planted 'Зорелик v.1.03' \
  'Настройка программы-телевизора') && fail "the planted controls went unnoticed: $out"
echo "$out"
grep -q 'without a name' <<<"$out" || fail "the unnamed field went unnoticed"
grep -q "Текущее правило.*is padded\|is also that of" <<<"$out" || fail "the field named after its group went unnoticed"
[ "$(grep -c '^FAULT' <<<"$out")" -eq 2 ] || fail "not just the two planted controls: $out"
echo PASS
