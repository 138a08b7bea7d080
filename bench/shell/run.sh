#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process figures of the program in the tray, side by side on two private desks: an
# XEmbed tray (trayer) and a StatusNotifierItem tray (status-notifier-watcher and
# gtk-sni-tray-standalone, no XEmbed tray). On each, beside the floor, a bare Qt Widgets tray
# program built the same way and measured in the same run, with the ratio to it:
# - start-up to the icon docked / the item registered (median of RUNS starts, the programs
#   taking turns; target: at most 1.3 x the bare tray);
# - resident memory 10 s after start, the programs started together (target: at most
#   1.15 x the bare tray).
#   bench/shell/run.sh [BUILD_DIR] [PROGRAM...]   (default: build-ci, the test command's)
# PROGRAM: more builds of the program measured in the same run (a copy of an older build
# gives before and after). RUNS (environment, default 15) sets the number of starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-ci}" && pwd)
shift || true
programs=("$build/zorelik" "$@")
bare=$build/bench/shell/bench_shell_bare_tray
runs=${RUNS:-15}
run=$(mktemp -d /tmp/bench-shell.XXXXXX)
trap 'rm -rf "$run"' EXIT

# measure PROBE STARTMODE BARE PROGRAM...: the start-ups taking turns, then the memory of all
# started together, each with its ratio to the bare tray's.
measure='
    probe=$1 startmode=$2 bare=$3; shift 3
    all=("$bare" "$@")
    for ((r = 0; r < RUNS; r++)); do
        for k in "${!all[@]}"; do
            "$probe" "$startmode" "${all[$k]}" 1 2>/dev/null |
                sed -E "s/.*median ([0-9.]+) ms.*/$k \1/" >>"$OUT/start"
        done
    done
    for k in "${!all[@]}"; do
        "$probe" rss "${all[$k]}" 10 2>/dev/null |
            sed -E "s/.*VmRSS ([0-9]+) kB.*/$k \1/" >"$OUT/rss$k" &
    done
    wait
    cat "$OUT"/rss* >"$OUT/rss"
    awk -v names="bare Qt tray|$(IFS="|"; echo "$*")" -v runs="$RUNS" "
        BEGIN { n = split(names, name, \"|\") }
        FILENAME ~ /start\$/ { ms[\$1, ++count[\$1]] = \$2; next }
        { kb[\$1] = \$2 }
        function median(k,   i, j, t, c, v) {
            c = count[k]
            for (i = 1; i <= c; i++) v[i] = ms[k, i]
            for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            return c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
        }
        END {
            b = median(0)
            for (k = 0; k < n; k++) {
                m = median(k)
                if (k == 0) printf \"%-36s start %7.1f ms (median of %d)            RSS %6.1f MiB\n\", name[k + 1], m, runs, kb[k] / 1024
                else printf \"%-36s start %7.1f ms = %.2f x (target <= 1.30)  RSS %6.1f MiB = %.2f x (target <= 1.15)\n\", name[k + 1], m, m / b, kb[k] / 1024, kb[k] / kb[0]
            }
        }" "$OUT/start" "$OUT/rss"
'
echo "== XEmbed tray (trayer)"
mkdir -p "$run/out-xembed"
RUNS=$runs OUT=$run/out-xembed "$root/scripts/desktop.sh" "$run/xembed" nosound -- \
    bash -c "$measure" - "$build/bench/shell/shell_probe" dock "$bare" "${programs[@]}"
echo "== StatusNotifierItem tray (status-notifier-watcher, gtk-sni-tray-standalone)"
mkdir -p "$run/out-sni"
RUNS=$runs OUT=$run/out-sni "$root/scripts/desktop.sh" "$run/sni" sni nosound -- \
    bash -c "$measure" - "$build/bench/shell/sni_probe" registered "$bare" "${programs[@]}"
