#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-program figures of a firing, from the start of the minute, on build/zorelik in a private
# test desktop (scripts/desktop.sh) with a settings file of 21 enabled rules:
#
#   bench/firing/run.sh wav|melody|program [FIRINGS=20]
#
# The desk has a notification server (dunst): each kind also gives minute start -> the firing's
# Notify call on the session bus (as dbus-monitor sees it) and -> the notification on screen
# (dunst's window mapped; the notices are closed between firings). dunst's own part, from the
# call to its window, is some 8-9 ms here (25 ms for its first notification).
#
#   wav      the rules' signal is a short WAV file: minute start -> main window mapped (as
#            another X client sees it) and -> first loud sample at the sink's monitor
#   melody   the same with the melody (the rules name a file that does not exist)
#   program  no signal; the action is a tiny program that records its own start: minute
#            start -> the program running (and -> window mapped)
#
# One rule fires at the start of each of the next FIRINGS minutes (FIRINGS <= 20), so a run
# takes FIRINGS minutes; runs of different kinds may go side by side (each has its own desktop).
# Prints median / p99 / largest per measure. BUILD_DIR picks the build (default: build);
# KEEP_WORK=1 keeps the folder with the raw stamps.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/settings.sh"
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
kind=${1:?usage: run.sh wav|melody|program [FIRINGS]}
firings=${2:-20}
[ "$firings" -ge 1 ] && [ "$firings" -le 20 ] || { echo "FIRINGS: 1..20" >&2; exit 2; }

work=$(mktemp -d /tmp/zorelik-firing.XXXXXX)
cp "$build/zorelik" "$work/zorelik"
ln -s "$build/lib" "$work/lib"  # the sound module
stamp="$build/bench/scheduler/bench_stamp"
probe="$build/bench/firing/firing_probe"
program_pid="" probe_pid="" monitor_pid=""

sox -q -n -r 44100 -c 1 -b 16 "$work/ring.wav" synth 0.3 sine 880 gain -3
case $kind in
wav) signal="1:$work/ring.wav" action="1:" ;;
melody) signal="1:$work/no-such-file.wav" action="1:" ;;
program) signal="0" action="1:$stamp $work/stamps" ;;
*) echo "unknown kind: $kind" >&2; exit 2 ;;
esac

now=$(date +%s)
first=$(((now + 40) / 60 * 60 + 60))  # a whole minute at least 40 s after the start
rules=()
for ((k = 0; k < firings; k++)); do
    hm=$(date -d "@$((first + 60 * k))" +%H%M)
    rules+=("F$k,T,$hm-$hm,0:1111111,$signal,0,$action")
done
# Quiet rules are evaluated in full on every tick and never hold.
for ((k = ${#rules[@]} + 1; k <= 21; k++)); do
    rules+=("Q$k,T,0000-2359,0:0000000,0,0,1:$stamp $work/never")
done
bench_settings "$work/zorelik.INI" "${rules[@]}"

stop_all() {
    [ -z "$monitor_pid" ] || { kill "$monitor_pid" 2>/dev/null; wait "$monitor_pid" 2>/dev/null; } || true
    [ -z "$program_pid" ] || { kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; } || true
    [ -z "$probe_pid" ] || { kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null; } || true
}
source "$root/scripts/desktop.sh"
trap 'stop_all; desktop_stop; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
desktop_start "$work/desktop" notify ${DESKTOP_OPTS:-}  # e.g. nowm

dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/bus" 2>/dev/null &
monitor_pid=$!
"$probe" "Зорелик v.1.03" "$work/events" Dunst 2>"$work/probe.log" &
probe_pid=$!
"$work/zorelik" >"$work/program.log" 2>&1 &
program_pid=$!
sleep 3
kill -0 "$program_pid" || { echo "zorelik did not start:" >&2; cat "$work/program.log" >&2; exit 1; }
[ "$(date +%s)" -lt "$((first - 2))" ] || { echo "start-up took too long; run again" >&2; exit 1; }
end=$((first + 60 * (firings - 1) + 3))
while [ "$(date +%s)" -lt "$end" ]; do
    # Each firing's notice maps dunst's window anew; the notices stay until closed.
    [ "$((($(date +%s) - first) % 60))" -lt 30 ] || dunstctl close-all 2>/dev/null || true
    sleep 1
done
stop_all
[ -f "$work/stamps" ] && sed 's/^/program /' "$work/stamps" >>"$work/events"
# "method call time=SECONDS.MICROSECONDS ... member=Notify" -> "notify-call NANOSECONDS"
sed -n 's/^method call time=\([0-9]*\)\.\([0-9]*\) .*member=Notify$/notify-call \1\2000/p' "$work/bus" \
    >>"$work/events" || true
touch "$work/events"

# Each event against the start of its own minute; only the first of its kind in a minute's
# first second counts (a later one is not this firing's).
awk -v first="$first" -v n="$firings" -v kind="$kind" '
    { s = substr($2, 1, length($2) - 9) + 0; ns = substr($2, length($2) - 8) + 0
      m = int((s - first) / 60); if (s < first || m >= n || s - first - 60 * m > 0) next
      key = $1 SUBSEP m; if (key in seen) next; seen[key] = 1
      late[$1, ++count[$1]] = ((s - first - 60 * m) * 1e9 + ns) / 1e6 }
    END {
      printf "%s, %d firings\n", kind, n
      split("map sound program notify-call notify", what, " ")
      for (w = 1; w <= 5; w++) {
        e = what[w]; c = count[e] + 0; if (c == 0) continue
        for (i = 1; i <= c; i++) v[i] = late[e, i]
        for (i = 2; i <= c; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        r = int(0.99 * c); if (r < 0.99 * c) r++; p99 = v[r]
        printf "  minute start -> %-11s  %2d of %d  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", e, c, n, v[int((c + 1) / 2)], p99, v[c]
      }
    }' "$work/events"
