#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The X server round trips around one firing of build-ci/zorelik in the tray, on a private test
# desktop (scripts/desktop.sh: Xvfb, openbox, an XEmbed tray): one rule with a short WAV signal
# at the start of the next minute (20 to 80 s away).
#
#   bench/x11/round_trips.sh [DESKTOP OPTIONS...]      e.g. nowm
#
# Prints each wait of the program's main thread for a reply from the 8 s before the minute
# (the lead: the window readied out of sight) to 1 s after it, in ms from the minute's start,
# with the callers that asked, and "[signal sounding]" where the wait came from the event loop
# that runs while the signal plays. Requests sent together before the first of their replies is
# waited for are one round trip. BUILD_DIR picks the build (default: build-ci).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/settings.sh"
build=$(cd "${BUILD_DIR:-$root/build-ci}" && pwd)
shim="$build/bench/x11/reply_waits.so"
[ -e "$shim" ] || { echo "build first: cmake --build --preset ci" >&2; exit 2; }

work=$(mktemp -d /tmp/zorelik-round-trips.XXXXXX)
cp "$build/zorelik" "$work/zorelik"
ln -s "$build/lib" "$work/lib"  # the sound module
sox -q -n -r 44100 -c 1 -b 16 "$work/ring.wav" synth 0.3 sine 880 gain -3
now=$(date +%s)
minute=$(((now + 20) / 60 * 60 + 60))
hm=$(date -d "@$minute" +%H%M)
bench_settings "$work/zorelik.INI" "F,T,$hm-$hm,0:1111111,1:$work/ring.wav,0,1:"

pid=""
source "$root/scripts/desktop.sh"
trap '[ -z "$pid" ] || { kill "$pid"; wait "$pid"; } 2>/dev/null || true; desktop_stop; rm -rf "$work"' EXIT
desktop_start "$work/desktop" "$@"
REPLY_WAITS_LOG="$work/waits" LD_PRELOAD="$shim" "$work/zorelik" >"$work/program.log" 2>&1 &
pid=$!
while [ "$(date +%s)" -le $((minute + 1)) ]; do sleep 1; done

# The program's own frames (file+offset) named by addr2line (the function the code was inlined
# into); then all demangled.
awk -v m="$minute" '{ t = ($1 - m * 1e9) / 1e6; if (t > -8000 && t < 1000) print }' "$work/waits" \
    >"$work/window"
grep -o "$work/zorelik+0x[0-9a-f]*" "$work/window" | sort -u | while read -r frame; do
    printf '%s %s\n' "$frame" "$(addr2line -f -i -e "$work/zorelik" "${frame##*+}" | awk 'NR % 2' | tail -1)"
done >"$work/names"
awk -v m="$minute" 'FNR == NR { names[$1] = $2; next } {
        line = sprintf("%+9.2f ms ", ($1 - m * 1e9) / 1e6)
        shown = 0
        for (k = 3; k <= NF && shown < 3; ++k) {
            f = ($k in names) ? names[$k] : $k
            if (f ~ /^(xcb_|\?)/ && shown == 0) continue  # libxcb itself
            line = line (shown ? " <- " : " ") f
            ++shown
        }
        if ($0 ~ /waitWhilePlaying/) line = line "  [signal sounding]"
        print line
    }' "$work/names" "$work/window" | c++filt | sed -E 's/\(([^()]|\([^()]*\))*\)//g'
