#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the user types is what rings: the real program on a real X server, its clock set by
# libfaketime, an enabled rule whose window holds now, typed into with xdotool key by key, the
# settings file and the rule's firings read after every key. One scenario per run:
#   over     09:30 overwritten with 08:55 from its first position, and 10:00 with 08:53: the
#            file never holds 08:30 or 00:00, the rule fires only once the whole time is in
#   range    "2" over 09:23 and "9" over 08:55: 29:23 and 98:55 are never stored, no box while
#            typing, the refusal on leaving, Esc puts the time back, the next start says nothing
#   dates    31.02.2027 typed as the end date and 29.02.2027 as the start: never stored, refused
#            on leaving, Esc restores; a start after the end is stored; a whole date that makes
#            the range hold today fires the rule
#   switch   half a start time, then a click on another rule: no box, the other rule is shown,
#            the first keeps its time
#   boxes    the message box and the TV settings window offer no minimising or maximising;
#            Esc closes the TV settings window
# Usage: editor_e2e_meant.sh PROGRAM SCENARIO
set -euo pipefail
program=$(realpath "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/editor_e2e_lib.sh"
e2e_own_desktop meant "$0" "$@"
e2e_install meant "$program"
fired="$run/fired"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$faketime" ] || { echo "SKIP: libfaketime is not installed"; exit 0; }
action="1:/bin/sh -c 'echo fired >>$fired'"

write_ini() {  # write_ini RULE...
  local lines=('[Main]' 'RingOnEvent=0' 'ScreenSaverOff=0' '[TVConfig]' 'TVPath=' 'TVTitle=XYZ'
               '[Scheduler]' "RightsAmount=$#")
  local i=1 r
  for r in "$@"; do lines+=("Right$i=$r"); i=$((i + 1)); done
  printf '%s\r\n' "${lines[@]}" | iconv -f UTF-8 -t CP1251 >"$ini"
}

start() {  # start FAKE-TIME
  rm -f "$fired"
  LD_PRELOAD=$faketime FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$run/bin/zorelik" >"$run/log" 2>&1 &
  pid=$!
  wait_for 20 xdotool search --pid "$pid" --name "$title" || fail "no main window"
}
stop() { kill "$pid"; wait "$pid" || true; pid=; }
show_window() {
  timeout 10 "$run/bin/zorelik" >>"$run/log" 2>&1 || true
  wait_for 10 visible || fail "the window did not come up"
  locate
}
# Finds the window's corner again (a firing brings the window up anew, where it was placed).
locate() {
  wait_for 10 visible || fail "the window is not up"
  win=$(visible | head -n1)
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win"
  place() { xwininfo -id "$win" | grep -E 'Absolute|Height'; }
  settled() { local a; a=$(place); sleep 0.3; [ "$a" = "$(place)" ]; }
  wait_for 10 settled || fail "the window does not settle"
  local geometry
  geometry=$(xwininfo -id "$win")
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  menu=$(($(sed -n 's/.*Height: *//p' <<<"$geometry") - 311))
}
# Points inside the editor: the name field, the first time field, the two date fields, the
# first two rows of the rule list.
name_at=(335 31) from_at=(530 31) date_from_at=(343 122) date_to_at=(465 122)
row1_at=(60 26) row2_at=(60 43)
# type_keys FIELD-POINT DIGITS: from the field's first position, one key at a time, each
# followed by a look at the file and the firings: neither may change (the looks are quick, well
# inside the typing pause that would take a whole value), and no box may come up.
type_keys() {
  local x=$1 y=$2 digits=$3 before count i
  before=$(rule) count=$(fired_count)
  click "$x" "$y"
  key Home
  for ((i = 0; i < ${#digits}; i++)); do
    key "${digits:$i:1}"
    sleep 0.15
    [ "$(rule)" = "$before" ] || fail "key $((i + 1)) of $digits stored: $(rule)"
    [ "$(fired_count)" -eq "$count" ] || fail "key $((i + 1)) of $digits fired the rule"
  done
  # A box would be modal and stay: one look after the last key sees any that came up.
  no_box || fail "a box came up while $digits was typed"
}
# refused RULE: leaving the field brings up the refusal; after OK, Esc puts the old value back
# (the window stays, and leaving is no longer refused); the file still holds RULE as rule 1.
refused() { refused_rule 1 "$1"; }
refused_rule() {  # refused_rule NUMBER [RULE]: the same for rule NUMBER, as it was before
  local number=$1 before
  before=${2:-$(rule "$number")}
  key Tab
  wait_for 5 box "$report" || fail "no refusal on leaving"
  close_box "$report"
  key Escape
  sleep 0.5
  visible >/dev/null || fail "Esc sent the window away"
  key Tab
  sleep 0.5
  no_box || fail "refused again after Esc"
  rule_is "$before" "$number" || fail "stored: $(rule "$number")"
}

# no_frills WINDOW WHAT: the window asks for no minimise and no maximise button or function
# (its Motif hints, which KDE, xfwm and mutter follow; openbox draws its own buttons whatever a
# window asks), and the window manager offers no maximising.
no_frills() {
  local hints functions decorations
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS)
  functions=$(sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p' <<<"$hints")
  decorations=$(sed -n 's/.*= *[^,]*, *[^,]*, *\([^,]*\),.*/\1/p' <<<"$hints")
  [ -n "$functions" ] && [ -n "$decorations" ] || fail "$2 has no Motif hints: $hints"
  (( (functions & 0x1) == 0 && (functions & 0x18) == 0 )) || fail "$2 may be minimised or maximised: $hints"
  (( (decorations & 0x1) == 0 && (decorations & 0x60) == 0 )) || fail "$2 asks for the buttons: $hints"
  ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE || fail "$2 can be maximised"
}

case $scenario in
over)
  for row in "0930 0855" "1000 0853"; do
    read -r old new <<<"$row"
    r="Утро,T,$old-2358,0:1111111,0,0,$action"
    write_ini "$r"
    start "2026-12-28 08:56:00"
    show_window
    sleep 1
    fired_is 0 || fail "fired before anything was typed"
    type_keys "${from_at[@]}" "$new"
    # A pause in typing takes the time: stored, and due now, so it fires, once.
    wait_for 4 rule_is "Утро,T,$new-2358,0:1111111,0,0,$action" || fail "$new not stored: $(rule)"
    wait_for 4 fired_is 1 || fail "$new did not fire"
    sleep 1.5
    fired_is 1 || fail "fired $(fired_count) times for $new"
    no_box || fail "a box came up"
    stop
  done
  ;;
range)
  r1="Утро,T,0923-2358,0:1111111,0,0,$action" r2="День,T,0855-2358,0:1111111,0,0,$action"
  write_ini "$r1" "$r2"
  start "2026-12-28 08:47:00"
  show_window
  # "2" over 09:23 in the first rule, "9" over 08:55 in the second.
  for number in 1 2; do
    digit=2
    [ "$number" = 1 ] || { digit=9; click "${row2_at[@]}"; }
    before_1=$(rule 1) before_2=$(rule 2)
    type_keys "${from_at[@]}" "$digit"
    # Left alone longer than the pause: nothing is taken and nothing is said.
    sleep 2
    no_box || fail "a box came up while the field was still being typed"
    [ "$(rule 1)" = "$before_1" ] && [ "$(rule 2)" = "$before_2" ] || fail "stored after the pause"
    refused_rule "$number"
    fired_is 0 || fail "fired"
    if [ "$number" = 1 ]; then  # the error report is a box: no minimising, no maximising
      click "${from_at[@]}"
      key Home 2 Tab
      wait_for 5 box "$report" || fail "no refusal"
      no_frills "$(box "$report" | head -n1)" "the error report"
      close_box "$report"
      key Escape
    fi
  done
  rule_is "$r1" 1 && rule_is "$r2" 2 || fail "the rules changed"
  # The file never held a slip: the next start reports nothing.
  stop
  start "2026-12-28 08:47:00"
  sleep 2
  no_box || fail "a box at the next start"
  ;;
dates)
  r="Период,T,0000-2359,1:27.12.2026-27.12.2026,0,0,$action"
  write_ini "$r"
  start "2026-12-28 08:47:00"
  show_window
  # Typed over 27.12.2026, "31" makes 31.12.2026, a range that holds today: never stored.
  type_keys "${date_to_at[@]}" 31022027
  refused "$r"
  type_keys "${date_from_at[@]}" 29022027
  refused "$r"
  fired_is 0 || fail "fired for a date never meant"
  # A start after the end is stored as typed (the editor marks it), and does not fire.
  type_keys "${date_from_at[@]}" 01012027
  key Tab
  wait_for 3 rule_is "Период,T,0000-2359,1:01.01.2027-27.12.2026,0,0,$action" ||
    fail "start after end: $(rule)"
  type_keys "${date_to_at[@]}" 31122027
  key Tab
  wait_for 3 rule_is "Период,T,0000-2359,1:01.01.2027-31.12.2027,0,0,$action" || fail "end: $(rule)"
  sleep 1.5
  fired_is 0 || fail "fired for a range not yet begun"
  # A whole date that makes the range hold today is taken on leaving, and the rule fires.
  type_keys "${date_from_at[@]}" 28122026
  key Tab
  wait_for 3 rule_is "Период,T,0000-2359,1:28.12.2026-31.12.2027,0,0,$action" || fail "start: $(rule)"
  wait_for 4 fired_is 1 || fail "the whole start date did not fire"
  no_box || fail "a box came up"
  ;;
switch)
  r1="Первое,T,0923-2358,0:1111111,0,0,$action" r2="Второе,F,0700-0715,0:1111100,0,0,1:/bin/true"
  write_ini "$r1" "$r2"
  start "2026-12-28 08:47:00"
  show_window
  click "${from_at[@]}"
  key ctrl+a Delete
  key 0
  click "${row2_at[@]}"
  sleep 1
  no_box || fail "a box over the other rule"
  rule_is "$r1" 1 || fail "rule 1: $(rule 1)"
  # The second rule is the one in the fields now: typing renames it.
  click "${name_at[@]}"
  key End
  xdotool type '!'
  wait_for 3 rule_is "Второе!,F,0700-0715,0:1111100,0,0,1:/bin/true" 2 || fail "rule 2: $(rule 2)"
  rule_is "$r1" 1 || fail "rule 1 after: $(rule 1)"
  no_box || fail "a box came up"
  ;;
boxes)
  write_ini "Утро,F,0700-0715,0:1111100,0,0,1:/bin/true"
  start "2026-12-28 08:47:00"
  show_window
  # Помощь > О программе: the message box.
  click 85 $((-menu / 2))
  key Up Return
  wait_for 5 box "$message" || fail "no message box"
  no_frills "$(box "$message" | head -n1)" "the message box"
  close_box "$message"
  click 63 226  # "Настройка"
  tv_title='^Настройка программы-телевизора$'
  wait_for 5 box "$tv_title" || fail "no TV settings window"
  tv=$(box "$tv_title" | head -n1)
  no_frills "$tv" "the TV settings window"
  xdotool windowactivate --sync "$tv" >/dev/null 2>&1 || xdotool windowfocus --sync "$tv"
  sleep 0.3
  key Escape
  wait_for 5 gone "$tv_title" || fail "Esc left the TV settings window open"
  visible >/dev/null || fail "Esc in the TV settings window hid the main window"
  ;;
*) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
echo "PASS ($scenario)"
