#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a real X server, driven with xdotool, its settings file read after each
# step. One scenario per run:
#   time     in an enabled rule due now, a new start time typed one digit a second: no box,
#            the file changes only at the fourth digit, and the rule fires at the new time
#   date     the same for the end date of a date-range rule: it fires once the date is whole
#   escape   Esc after the refusal of an incomplete time: the old time is back, the window stays
#   mark     a rule's check mark ticked, then SIGTERM: the file has the mark
#   overflow 25 rules in the file: told once, 21 loaded, a .bak copy of all of them
#   count    an unreadable rule count: the error report, and a .bak copy named on stderr
#   cut      a rule cut at 1023 characters: told at start, the report, and typing in its fields
#            stores nothing
#   fixed    the two fixed-size windows: their size hints hold them (minimum = maximum), so the
#            window manager offers no maximising, and asking for it changes nothing
# Usage: editor_e2e_entries.sh PROGRAM SCENARIO
set -euo pipefail
program=$(realpath "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/editor_e2e_lib.sh"
e2e_own_desktop entries "$0" "$@"
e2e_install entries "$program"
fired="$run/fired"

write_ini() {  # write_ini COUNT RULE...
  local count=$1; shift
  local lines=('[Main]' 'RingOnEvent=0' 'ScreenSaverOff=0' '[TVConfig]' 'TVPath=' 'TVTitle=XYZ'
               '[Scheduler]' "RightsAmount=$count")
  local i=1 r
  for r in "$@"; do lines+=("Right$i=$r"); i=$((i + 1)); done
  printf '%s\r\n' "${lines[@]}" | iconv -f UTF-8 -t CP1251 >"$ini"
}
value() { iconv -f CP1251 -t UTF-8 "$ini" | tr -d '\r' | sed -n "s/^$1=//p"; }
value_is() { [ "$(value "$1")" = "$2" ]; }
# The action of the rules that are to fire: one line per firing, with the time.
action="1:/bin/sh -c 'date +%H:%M:%S >>$fired'"

start() {
  "$run/bin/zorelik" >"$run/log" 2>&1 &
  pid=$!
  wait_for 20 xdotool search --pid "$pid" --name "$title" || fail "no main window"
}
hidden() { ! visible; }
# Brings the window up from the tray (a second start does it) and finds the editor's corner.
show_window() {
  timeout 10 "$run/bin/zorelik" >>"$run/log" 2>&1 || true
  wait_for 10 visible || fail "the window did not come up"
  win=$(visible | head -n1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win"
  place() { xwininfo -id "$win" | grep -E 'Absolute|Height'; }
  settled() { local a; a=$(place); sleep 0.3; [ "$a" = "$(place)" ]; }
  wait_for 10 settled || fail "the window does not settle"
  local geometry
  geometry=$(xwininfo -id "$win")
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  # The editor fills the top of the client area, under the menu bar (the rest of the client
  # area is 311 pixels high).
  menu=$(($(sed -n 's/.*Height: *//p' <<<"$geometry") - 311))
}
# Points inside the editor: the name field, the first time field, the second date field, the
# first and second rows of the rule list.
name_at=(335 31) from_at=(530 31) date_to_at=(465 122) row1_at=(60 26) row2_at=(60 43)
# A clock time a whole number of minutes from now, as HHMM.
minutes_from_now() { date -d "+$1 min" +%H%M; }
# Waits until the seconds of the clock are at most $1, so that what follows stays in this minute.
# No window holds at 23:59 (windows end at 23:59:00), nor across midnight: wait those out too.
early_in_minute() {
  while :; do
    local hm s
    hm=$(date +%H%M); s=$((10#$(date +%S)))
    if [ "$s" -le "$1" ] && [ "$hm" -lt 2355 ] && [ "$hm" -ge 0002 ]; then return; fi
    sleep 1
  done
}

case $scenario in
time)
  early_in_minute 40
  from=$(minutes_from_now -1) to=2358
  write_ini 1 "Сейчас,T,$from-$to,0:1111111,0,0,$action"
  start
  wait_for 10 fired_is 1 || fail "the rule due now did not fire at start"
  show_window
  early_in_minute 48
  new=$(minutes_from_now 1)
  before=$(rule)
  click "${from_at[@]}"
  key ctrl+a Delete
  for i in 0 1 2 3; do
    sleep 1
    xdotool type "${new:$i:1}"
    sleep 0.3
    if [ "$i" -lt 3 ]; then
      [ "$(rule)" = "$before" ] || fail "digit $((i + 1)) changed the file: $(rule)"
    fi
    no_box || fail "a box came up at digit $((i + 1))"
  done
  wait_for 3 rule_is "Сейчас,T,$new-$to,0:1111111,0,0,$action" || fail "new time: $(rule)"
  # Not due until the new minute; then it fires again.
  [ "$(fired_count)" -eq 1 ] || fail "fired before its new time"
  wait_for 75 fired_is 2 || fail "did not fire at ${new:0:2}:${new:2:2}"
  [ "$(tail -n1 "$fired" | cut -c1-5 | tr -d :)" = "$new" ] || fail "fired at $(tail -n1 "$fired")"
  no_box || fail "a box came up"
  ;;
date)
  early_in_minute 50
  today=$(date +%d.%m.%Y) yesterday=$(date -d yesterday +%d.%m.%Y)
  # Ended yesterday: not due. Its end date typed as today makes it due now.
  write_ini 1 "Период,T,0000-2359,1:$yesterday-$yesterday,0,0,$action"
  start
  show_window
  click "${date_to_at[@]}"
  key ctrl+a Delete
  # An emptied date is the null date: stored, and still not due.
  wait_for 3 rule_is "Период,T,0000-2359,1:$yesterday-  .  .    ,0,0,$action" ||
    fail "emptied date: $(rule)"
  before=$(rule)
  digits=${today//./}
  for i in 0 1 2 3 4 5 6 7; do
    sleep 1
    xdotool type "${digits:$i:1}"
    sleep 0.3
    if [ "$i" -lt 7 ]; then
      [ "$(rule)" = "$before" ] || fail "digit $((i + 1)) changed the file: $(rule)"
      [ "$(fired_count)" -eq 0 ] || fail "fired at digit $((i + 1))"
    fi
    no_box || fail "a box came up at digit $((i + 1))"
  done
  wait_for 3 rule_is "Период,T,0000-2359,1:$yesterday-$today,0,0,$action" ||
    fail "new date: $(rule)"
  wait_for 5 fired_is 1 || fail "did not fire for the new date"
  no_box || fail "a box came up"
  ;;
escape)
  write_ini 1 "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true"
  start
  show_window
  click "${from_at[@]}"
  key ctrl+a Delete
  xdotool type 1
  sleep 0.3
  key Tab
  wait_for 5 box "$report" || fail "no refusal"
  close_box "$report"
  [ "$(rule)" = "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true" ] || fail "stored: $(rule)"
  key Escape
  sleep 0.5
  visible >/dev/null || fail "Esc sent the window away"
  # The old time is back and whole: leaving the field is no longer refused, and a digit typed
  # over its first position stores a whole time made from the old one.
  key Tab
  sleep 0.5
  no_box || fail "refused again after Esc"
  click "${from_at[@]}"
  key Home
  xdotool type 1
  wait_for 3 rule_is "Утро,F,1700-0715,0:1111100,0,0,1:/bin/true" || fail "after Esc: $(rule)"
  # Esc elsewhere keeps its meaning: back to the tray.
  click "${name_at[@]}"
  key Escape
  wait_for 5 hidden || fail "Esc outside the field kept the window"
  ;;
mark)
  write_ini 2 "Первое,F,0700-0715,0:1111100,0,0,1:/bin/true" "Второе,F,0800-0815,0:1111100,0,0,1:/bin/true"
  start
  show_window
  click "${row2_at[@]}"
  key space
  wait_for 3 rule_is "Второе,T,0800-0815,0:1111100,0,0,1:/bin/true" 2 || fail "mark: $(rule 2)"
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
  [ "$(rule 2)" = "Второе,T,0800-0815,0:1111100,0,0,1:/bin/true" ] || fail "after SIGTERM: $(rule 2)"
  [ "$(rule 1)" = "Первое,F,0700-0715,0:1111100,0,0,1:/bin/true" ] || fail "rule 1: $(rule 1)"
  ;;
overflow)
  rules=()
  for i in $(seq 25); do rules+=("Правило $i,F,0700-0715,0:1111100,0,0,1:/bin/true"); done
  write_ini 25 "${rules[@]}"
  cp "$ini" "$run/original"
  start
  wait_for 10 box "$message" || fail "not told that rules were left out"
  cmp -s "$ini.bak" "$run/original" || fail "no whole copy in $ini.bak"
  close_box "$message"
  show_window
  click "${name_at[@]}"
  xdotool type '!'
  wait_for 3 value_is RightsAmount 21 || fail "count: $(value RightsAmount)"
  [ "$(rule 22)" = "Правило 22,F,0700-0715,0:1111100,0,0,1:/bin/true" ] || fail "rule 22 lost"
  cmp -s "$ini.bak" "$run/original" || fail "the copy changed"
  # Told once: the next start has 21 rules and says nothing.
  kill -TERM "$pid"; wait "$pid" || true; pid=
  start
  sleep 2
  no_box || fail "told again"
  [ ! -e "$ini.bak2" ] || fail "a second copy"
  ;;
count)
  write_ini abc "Правило 1,T,0700-0715,0:1111100,0,0,1:/bin/true"
  cp "$ini" "$run/original"
  start
  wait_for 10 box "$report" || fail "no error report"
  cmp -s "$ini.bak" "$run/original" || fail "no whole copy in $ini.bak"
  grep -qF "$ini.bak" "$run/log" || fail "stderr does not name the copy"
  ;;
cut)
  long=$(printf 'a%.0s' $(seq 1100))
  write_ini 2 "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true" "Длинное,F,0800-0815,0:1111100,1:/$long.wav,0,1:/bin/true"
  start
  # What a save would cut is told first, by rule.
  wait_for 10 box "$message" || fail "not told that a save would cut the rule"
  grep -qF "(Right2)" "$run/log" || fail "stderr does not name the rule a save would cut"
  close_box "$message"
  show_window
  click "${row2_at[@]}"
  wait_for 5 box "$report" || fail "no report for the cut rule"
  close_box "$report"
  before=$(rule 2)
  [ "${#before}" -gt 1023 ] || fail "the file lost the rule's end already"
  click "${name_at[@]}"
  xdotool type 'xyz'
  sleep 0.5
  [ "$(rule 2)" = "$before" ] || fail "typing into the closed fields stored: $(rule 2)"
  [ "$(rule 1)" = "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true" ] || fail "rule 1 changed: $(rule 1)"
  ;;
fixed)
  write_ini 1 "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true"
  start
  show_window
  click 63 226  # "Настройка"
  tv_title='^Настройка программы-телевизора$'
  wait_for 5 box "$tv_title" || fail "no TV settings window"
  for w in "$win" "$(box "$tv_title" | head -n1)"; do
    hints=$(xprop -id "$w" WM_NORMAL_HINTS)
    min=$(sed -n 's/.*minimum size: //p' <<<"$hints") max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "size hints of $w: $hints"
    actions=$(xprop -id "$w" _NET_WM_ALLOWED_ACTIONS)
    ! grep -q MAXIMIZE <<<"$actions" || fail "maximising offered for $w: $actions"
    before=$(xwininfo -id "$w" | grep -E 'Width|Height')
    wmctrl -i -r "$w" -b add,maximized_vert,maximized_horz
    sleep 0.5
    [ "$(xwininfo -id "$w" | grep -E 'Width|Height')" = "$before" ] || fail "$w was maximised"
  done
  ;;
*) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
echo "PASS ($scenario)"
