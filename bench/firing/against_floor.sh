#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The firing's two figures beside this machine's floor, in one run on one private desk
# (scripts/desktop.sh: Xvfb, openbox, trayer, a PulseAudio null sink):
#
#   bench/firing/against_floor.sh [FIRINGS=20]
#
#   second -> window shown  the program's main window mapped at a firing (as another X client
#                           sees it), beside floor_window: a bare X client whose withdrawn
#                           window is mapped again by one request at the second
#   second -> first sound   the firing's first loud sample at the sink's monitor, beside
#                           floor_sound: a bare program whose stream is open and that writes
#                           the tone once at the second; its stream left empty until then (as
#                           the program's readied stream is: the floor the ratio is to) and,
#                           for comparison, playing silence with the write at its read position
#
# Both are measured by the same observer (firing_probe) from the same whole second, and every
# one of them runs under the same libfaketime (a whole-second offset: no clock read costs a
# file, and the seconds stay the real seconds). The offsets let the program fire every 20 s
# instead of once a minute: three copies of it (each with its own settings file of 21 enabled
# rules, one due in each of the next minutes, the rest never holding; a short WAV signal) have
# their minutes 20 s apart, so FIRINGS firings take about FIRINGS/3 minutes. The floor programs
# take their own seconds between the firings, so no two of them sound or map in the same
# second.
#
# BEFORE_DIR=DIR also measures another build (say, one made from an earlier commit) in the same
# run, in three copies of its own at seconds between the others: before and after beside the
# same floor. BUILD_DIR picks the build measured (default: build-ci); KEEP_WORK=1 keeps the
# folder with the raw stamps. Prints median and p99 of each figure with its ratio to the floor.
set -euo pipefail
# All in one function, read whole before it runs: the file may change while it runs.
main() {
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/settings.sh"
build=$(cd "${BUILD_DIR:-$root/build-ci}" && pwd)
before=${BEFORE_DIR:+$(cd "$BEFORE_DIR" && pwd)}
firings=${1:-20}
[ "$firings" -ge 3 ] && [ "$firings" -le 60 ] || { echo "FIRINGS: 3..60" >&2; exit 2; }
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$faketime" ] || { echo "libfaketime is not installed (apt-get install libfaketime)" >&2; exit 2; }

copies=3 period=20
minutes=$(((firings + copies - 1) / copies))
work=$(mktemp -d /tmp/zorelik-floor.XXXXXX)
stamp="$build/bench/scheduler/bench_stamp"
probe="$build/bench/firing/firing_probe"
pids=() traced=""
sox -q -n -r 44100 -c 1 -b 16 "$work/ring.wav" synth 0.3 sine 880 gain -3

now=$(date +%s)
t0=$(((now + 50) / 60 * 60 + 60))  # a whole minute at least 50 s from now: all have started

# Each copy, by its phase (its second within each 20 s): whose build, the fake clock's offset
# that makes that real second a whole minute for it, and the real seconds it fires at.
# Phases: 0 the build, 4 the earlier build, 8 the floor's window, 12 and 16 the floor's sound
# (its stream left empty until the write, as the program's readied stream is; and playing
# silence, the write going to its read position).
slots="$work/slots"
: >"$slots"
make_copy() {  # NAME BUILD PHASE-IN-MINUTE
    local name=$1 from=$2 r=$3 k
    local off=$(((60 - r) % 60)) dir="$work/$name"
    mkdir -p "$dir"
    cp "$from/zorelik" "$dir/zorelik"
    ln -s "$from/lib" "$dir/lib"  # the sound module
    local rules=()
    for ((k = 0; k < minutes; k++)); do
        rules+=("F$k,T,$(date -d "@$((t0 + 60 * k + r + off))" +%H%M)-$(date -d "@$((t0 + 60 * k + r + off))" +%H%M),0:1111111,1:$work/ring.wav,0,1:")
        echo "$((t0 + 60 * k + r)) $name" >>"$slots"
    done
    for ((k = ${#rules[@]} + 1; k <= 21; k++)); do
        rules+=("Q$k,T,0000-2359,0:0000000,0,0,1:$stamp $work/never")
    done
    bench_settings "$dir/zorelik.INI" "${rules[@]}"
    echo "$off"
}
declare -A offset
for ((i = 0; i < copies; i++)); do
    offset[after$i]=$(make_copy "after$i" "$build" $((period * i)))
    [ -z "$before" ] || offset[before$i]=$(make_copy "before$i" "$before" $((period * i + 4)))
done
count=$((minutes * copies))
for ((k = 0; k < count; k++)); do
    echo "$((t0 + period * k + 8)) floor-window" >>"$slots"
    echo "$((t0 + period * k + 12)) floor-sound" >>"$slots"
    echo "$((t0 + period * k + 16)) floor-silence" >>"$slots"
done

# The same for all: env puts the program in its own place (so that $! is the program).
under_faketime=(env LD_PRELOAD="$faketime" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)
stop_all() {
    local p
    # A traced copy: strace leaves when its program does.
    [ -z "$traced" ] || for p in $(pgrep -P "$traced"); do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
source "$root/scripts/desktop.sh"
trap 'stop_all; desktop_stop; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
desktop_start "$work/desktop" ${DESKTOP_OPTS:-}

# A sink block of 0.5 ms (the recording's latency) instead of 2: a sound waits for the sink's
# next pass at most that long, for the program and the floor alike.
FIRING_PROBE_LATENCY_US=${PROBE_LATENCY_US:-500} "$probe" "Зорелик v.1.03" "$work/events" "" \
    "floor-window" 2>"$work/probe.log" &
pids+=($!)
for name in "${!offset[@]}"; do
    if [ "${TRACE:-}" = "$name" ]; then
        # Its system calls with their times, threads included (KEEP_WORK=1 keeps the trace).
        strace -f -ttt -o "$work/$name.trace" "${under_faketime[@]}" FAKETIME="+${offset[$name]}" \
            "$work/$name/zorelik" >"$work/$name.log" 2>&1 &
        traced=$!
    else
        "${under_faketime[@]}" FAKETIME="+${offset[$name]}" "$work/$name/zorelik" \
            >"$work/$name.log" 2>&1 &
    fi
    pids+=($!)
done
"${under_faketime[@]}" FAKETIME=+0 "$build/bench/firing/floor_window" floor-window \
    $((t0 + 8)) "$period" "$count" >"$work/floor-window.log" 2>&1 &
pids+=($!)
"${under_faketime[@]}" FAKETIME=+0 "$build/bench/firing/floor_sound" $((t0 + 12)) "$period" \
    "$count" empty >"$work/floor-sound.log" 2>&1 &
pids+=($!)
"${under_faketime[@]}" FAKETIME=+0 "$build/bench/firing/floor_sound" $((t0 + 16)) "$period" \
    "$count" >"$work/floor-silence.log" 2>&1 &
pids+=($!)
sleep 5
for p in "${pids[@]}"; do
    kill -0 "$p" 2>/dev/null || { echo "a program did not start:" >&2; tail -n 3 "$work"/*.log >&2; exit 1; }
done
[ "$(date +%s)" -lt "$((t0 - 5))" ] || { echo "start-up took too long; run again" >&2; exit 1; }
echo "firings from $(date -d "@$t0" +%T), $minutes minutes" >&2
end=$((t0 + 60 * minutes + 2))
while [ "$(date +%s)" -lt "$end" ]; do sleep 1; done
stop_all

python3 - "$slots" "$work/events" "$firings" <<'EOF'
import sys
slots, events, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
owner = {}
for line in open(slots):
    sec, name = line.split()
    owner[int(sec)] = name
late = {}  # (kind, group) -> [ms]
seen = set()
for line in open(events):
    what, ns = line.split()
    ns = int(ns)
    # The sound's stamp is reckoned back from the recording's arrival and the sink renders a
    # little ahead: a sound at the second may be stamped a few microseconds before it.
    sec = (ns + 5_000_000) // 1_000_000_000
    name = owner.get(sec)
    if name is None:
        continue
    group = name.rstrip("0123456789")  # after0 -> after
    kind, who = {("map", "after"): ("window", "after"), ("map", "before"): ("window", "before"),
                 ("floor-map", "floor-window"): ("window", "floor"),
                 ("sound", "after"): ("sound", "after"), ("sound", "before"): ("sound", "before"),
                 ("sound", "floor-sound"): ("sound", "floor"),
                 ("sound", "floor-silence"): ("sound", "floor-silence")}.get((what, group), (None, None))
    if kind is None or (kind, sec) in seen:
        continue  # not this second's, or not the first of its kind in it
    seen.add((kind, sec))
    late.setdefault((kind, who), []).append((ns - sec * 1_000_000_000) / 1e6)

def stats(v):
    v = sorted(v)
    if not v:
        return None
    r = -(-99 * len(v) // 100)  # the 99th percentile, nearest rank
    return v[(len(v) - 1) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2, v[r - 1], len(v)

groups = ["after"] + (["before"] if any(n.startswith("before") for n in owner.values()) else [])
label = {"window": "second -> window shown", "sound": "second -> first sound"}
print(f"{'figure':24} {'who':13} {'n':>3} {'median ms':>10} {'p99 ms':>8} {'x floor (median, p99)':>24}")
for kind in ("window", "sound"):
    floor = stats(late.get((kind, "floor"), []))
    rows = [("floor", floor)] + [(g, stats(late.get((kind, g), []))) for g in groups]
    if kind == "sound":  # the other way to start a readied stream, for comparison
        rows.insert(1, ("floor-silence", stats(late.get((kind, "floor-silence"), []))))
    for who, s in rows:
        if s is None:
            print(f"{label[kind]:24} {who:13} {0:3d} {'-':>10} {'-':>8}")
            continue
        ratio = ""
        if not who.startswith("floor") and floor:
            ratio = f"{s[0] / floor[0]:10.1f} {s[1] / floor[1]:8.1f}"
        print(f"{label[kind]:24} {who:13} {s[2]:3d} {s[0]:10.3f} {s[1]:8.3f} {ratio:>24}")
short = [f"{kind} {g}" for kind in ("window", "sound") for g in ["floor"] + groups
         if len(late.get((kind, g), [])) < wanted]
if short:
    print("fewer than", wanted, "firings seen:", ", ".join(short))
EOF
}
main "$@"; exit  # on this line: nothing after it is read
