#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Idle cost in the tray, side by side on one private desk in the same minutes: the program with
# 21 enabled rules of which none comes due, and the bare Qt tray program beside it (the floor).
# Prints CPU seconds per hour (user + system, every thread) of each, and the ratio.
#   bench/idle/run.sh [--sni] [MINUTES=10] [PROGRAM...]
# --sni: a StatusNotifierItem tray (status-notifier-watcher, gtk-sni-tray-standalone) instead of
# the XEmbed tray (trayer). PROGRAM: builds of the program to run side by side (default:
# build-ci/zorelik; a copy of an older build gives before and after in one run). A short run
# (2-3 minutes) is enough while developing; report 10 minutes.
# BUILD_DIR picks the build for the default program and the bare tray (default: build-ci).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/settings.sh"
build=$(cd "${BUILD_DIR:-$root/build-ci}" && pwd)
desk=""
if [ "${1:-}" = "--sni" ]; then desk=sni; shift; fi
minutes=${1:-10}
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/zorelik")
bare=$build/bench/shell/bench_shell_bare_tray
[ -x "$bare" ] || { echo "build $bare first (cmake --build --preset ci)" >&2; exit 1; }

work=$(mktemp -d /tmp/zorelik-idle.XXXXXX)
pids=()
names=()
stop_all() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}

# Each program runs as a copy in a folder of its own, its settings file beside it: 21 enabled
# rules whose days never come, so that each is evaluated in full and none is due.
settings() {
    local k rules=()
    for k in $(seq 1 21); do rules+=("Q$k,T,0000-2359,0:0000000,0,0,1:/bin/true"); done
    bench_settings "$1" "${rules[@]}"
}

start() {  # start NAME PROGRAM [SETTINGS]
    local dir=$work/$1
    mkdir -p "$dir"
    cp "$2" "$dir/"
    [ -d "$(dirname "$2")/lib" ] && ln -s "$(cd "$(dirname "$2")/lib" && pwd)" "$dir/lib"
    [ -z "${3:-}" ] || settings "$dir/$(basename "$2").INI"
    "$dir/$(basename "$2")" >"$dir/log" 2>&1 &
    pids+=($!)
    names+=("$1")
}

# Nanoseconds on a CPU per thread, "tid ns" lines (the tick counts of /proc/PID/stat are 10 ms
# steps, too coarse for milliseconds an hour).
sample() {
    local f t
    for f in /proc/"$1"/task/*/schedstat; do
        t=${f%/schedstat}; t=${t##*/}
        read -r ns _ <"$f" 2>/dev/null && echo "$t $ns"
    done
}

measure() {
    local i k
    for k in "${!programs[@]}"; do start "zorelik$k" "${programs[$k]}" with-rules; done
    start bare "$bare"
    sleep 10  # start-up, docking, the first minute's settling
    for i in "${!pids[@]}"; do
        kill -0 "${pids[$i]}" || { echo "${names[$i]} did not start:" >&2; cat "$work/${names[$i]}/log" >&2; exit 1; }
        sample "${pids[$i]}" >"$work/${names[$i]}.first"
        cp "$work/${names[$i]}.first" "$work/${names[$i]}.last"
    done
    # Threads may come and go: each is followed from its first sample to its last (one that
    # lives less than the sampling step is not seen).
    local end=$(( $(date +%s) + minutes * 60 ))
    while [ "$(date +%s)" -lt "$end" ]; do
        sleep 2
        for i in "${!pids[@]}"; do
            sample "${pids[$i]}" >>"$work/${names[$i]}.last"
        done
    done
    local bare_sph=""
    for i in "${!pids[@]}"; do
        local ns
        ns=$(awk 'NR == FNR { first[$1] = $2; next } { last[$1] = $2 }
                  END { for (t in last) s += last[t] - (t in first ? first[t] : 0); printf "%d", s }' \
            "$work/${names[$i]}.first" "$work/${names[$i]}.last")
        echo "${names[$i]} $ns" >>"$work/totals"
    done
    stop_all
    local bare_ns
    bare_ns=$(awk '$1 == "bare" { print $2 }' "$work/totals")
    awk -v m="$minutes" -v b="$bare_ns" -v list="${programs[*]}" '
        BEGIN { split(list, p, " ") }
        { sph = $2 / 1e9 * 60 / m
          name = $1 == "bare" ? "bare Qt tray" : p[substr($1, 8) + 1]
          if ($1 == "bare") printf "%-40s %.4f s/h CPU\n", name, sph
          else if (b > 0) printf "%-40s %.4f s/h CPU (%.2f x the bare tray)\n", name, sph, $2 / b
          else printf "%-40s %.4f s/h CPU (the bare tray used none)\n", name, sph }' \
        "$work/totals"
}

source "$root/scripts/desktop.sh"
trap 'stop_all; desktop_stop; rm -rf "$work"' EXIT
desktop_start "$work/desktop" nosound $desk
echo "== idle ${minutes} min in the tray (${desk:-xembed}), 21 enabled rules none due; target <= 0.015 s/h"
measure
