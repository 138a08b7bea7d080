#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-program figures of the scheduler, measured on build-ci/zorelik running in a private test
# desktop (scripts/desktop.sh) with a settings file of 21 enabled rules:
#
#   bench/scheduler/whole_program.sh latency [FIRINGS=5]
#       FIRINGS of the rules fire at the start of the next minutes; their action is a tiny
#       program that records its own start. Prints, per firing, the time from the minute's
#       start to the program's start.
#   bench/scheduler/whole_program.sh ticks [TICKS=600]
#       Traces the main thread's reads of the tick timer (strace) and prints how late each
#       tick came after the start of its second: median, p99, largest.
#   bench/scheduler/whole_program.sh idle [SECONDS=600]
#       CPU time (user + system, all threads) the program uses while nothing fires.
#
# BUILD_DIR picks the build (default: build-ci, the one the test command builds). The program
# runs as a copy in a temporary folder with its own settings file beside it, so the build's own
# settings are left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/settings.sh"
build=${BUILD_DIR:-$root/build-ci}
mode=${1:?usage: whole_program.sh latency|ticks|idle [COUNT]}
count=${2:-}

work=$(mktemp -d /tmp/zorelik-bench.XXXXXX)
keep_work=${KEEP_WORK:-}  # set to keep the folder (settings, logs, trace) for a look
cp "$build/zorelik" "$work/zorelik"
ln -s "$build/lib" "$work/lib"  # the sound module
stamp="$build/bench/scheduler/bench_stamp"
program_pid=""

# Rule texts, one per line; quiet rules are evaluated in full on every tick and never hold.
rules=()
quiet_rules() {
    local k
    for ((k = ${#rules[@]} + 1; k <= 21; k++)); do
        rules+=("Q$k,T,0000-2359,0:0000000,0,0,1:$stamp $work/never")
    done
}

write_settings() {
    local k
    bench_settings "$work/zorelik.INI" "${rules[@]}"
}

start_program() {
    "$work/zorelik" >"$work/program.log" 2>&1 &
    program_pid=$!
    sleep 3  # start-up, tray docking
    kill -0 "$program_pid" || { echo "zorelik did not start:" >&2; cat "$work/program.log" >&2; exit 1; }
}

stop_program() {
    [ -n "$program_pid" ] || return 0
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

source "$root/scripts/desktop.sh"
trap 'stop_program; desktop_stop; [ -n "$keep_work" ] || rm -rf "$work"' EXIT
desktop_start "$work/desktop"

case $mode in
latency)
    firings=${count:-5}
    now=$(date +%s)
    first=$(((now + 40) / 60 * 60 + 60))  # a whole minute at least 40 s after the start
    for ((k = 0; k < firings; k++)); do
        hm=$(date -d "@$((first + 60 * k))" +%H%M)
        rules+=("F$k,T,$hm-$hm,0:1111111,0,0,1:$stamp $work/stamps")
    done
    quiet_rules
    write_settings
    start_program
    [ "$(date +%s)" -lt "$((first - 2))" ] || { echo "start-up took too long; run again" >&2; exit 1; }
    end=$((first + 60 * (firings - 1) + 3))
    while [ "$(date +%s)" -lt "$end" ]; do sleep 1; done
    stop_program
    [ -s "$work/stamps" ] || { echo "no rule fired" >&2; exit 1; }
    # Each stamp against the start of its own minute (nanoseconds since the epoch).
    awk '{ s = substr($1, 1, length($1) - 9); ns = substr($1, length($1) - 8)
           late = ((s % 60) * 1e9 + ns) / 1e6; if (late > worst) worst = late
           printf "firing %d: %.3f ms after the minute\n", NR, late }
         END { printf "firings %d  largest %.3f ms\n", NR, worst }' "$work/stamps"
    ;;
ticks)
    ticks=${count:-600}
    quiet_rules
    write_settings
    start_program
    timer_fds=$(for fd in /proc/"$program_pid"/fd/*; do
        if [ "$(readlink "$fd")" = "anon_inode:[timerfd]" ]; then basename "$fd"; fi
    done | paste -sd'|')
    [ -n "$timer_fds" ] || { echo "no tick timer found" >&2; exit 1; }
    strace -ttt -e trace=read -p "$program_pid" -o "$work/trace" 2>/dev/null &
    tracer=$!
    sleep $((ticks + 1))
    kill "$tracer"
    wait "$tracer" 2>/dev/null || true
    stop_program
    grep -E "read\(($timer_fds)," "$work/trace" |
        awk '{ split($1, t, "."); printf "%.3f\n", ("0." t[2]) * 1000 }' | sort -n | awk '
        { late[++n] = $1 }
        END {
            if (n == 0) { print "no ticks traced"; exit 1 }
            printf "ticks %d  median %.3f ms  p99 %.3f ms  largest %.3f ms\n",
                n, late[int((n + 1) / 2)], late[int(0.99 * (n - 1)) + 1], late[n] }'
    ;;
idle)
    seconds=${count:-600}
    quiet_rules
    write_settings
    start_program
    # Nanoseconds on a CPU, summed over the threads (the tick counts of /proc/PID/stat are
    # 10 ms steps, too coarse for a few milliseconds a minute).
    cpu() {
        local total=0 ns f
        for f in /proc/"$program_pid"/task/*/schedstat; do
            read -r ns _ <"$f" && total=$((total + ns))
        done
        echo "$total"
    }
    before=$(cpu)
    sleep "$seconds"
    after=$(cpu)
    stop_program
    awk -v b="$before" -v a="$after" -v s="$seconds" \
        'BEGIN { c = (a - b) / 1e9
                 printf "CPU time over %d s idle with 21 enabled rules: %.4f s (%.3f s per hour)\n", s, c, c * 3600 / s }'
    ;;
*)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
