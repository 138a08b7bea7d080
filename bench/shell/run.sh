#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process figures of the program in the tray, side by side on two private desks: an
# XEmbed tray (trayer) and a StatusNotifierItem tray (status-notifier-watcher and
# gtk-sni-tray-standalone, no XEmbed tray). On each: start-up to the icon docked / the item
# registered (targets: at most 300 ms on XEmbed, 150 ms on the StatusNotifierItem tray) and
# resident memory after 10 s idle (target: at most 1.3 x a bare Qt Widgets tray program built
# the same way, on the same desk).
#   bench/shell/run.sh [BUILD_DIR]      (default: build-ci, the test command's)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-ci}" && pwd)
bare=$build/bench/shell/bench_shell_bare_tray
run=$(mktemp -d /tmp/bench-shell.XXXXXX)
trap 'rm -rf "$run"' EXIT

# measure PROBE STARTMODE: both programs' start-up, then their memory and its ratio.
measure='
    probe=$1 startmode=$2 zorelik=$3 bare=$4
    "$probe" "$startmode" "$zorelik" 10
    "$probe" "$startmode" "$bare" 10
    z=$("$probe" rss "$zorelik" 10); echo "$z"
    b=$("$probe" rss "$bare" 10); echo "$b"
    zk=$(sed -E "s/.*VmRSS ([0-9]+) kB.*/\1/" <<<"$z")
    bk=$(sed -E "s/.*VmRSS ([0-9]+) kB.*/\1/" <<<"$b")
    awk -v z="$zk" -v b="$bk" "BEGIN { printf \"resident memory ratio: %.2f (target <= 1.30)\n\", z / b }"
'
echo "== XEmbed tray (trayer)"
"$root/scripts/desktop.sh" "$run/xembed" nosound -- \
    bash -c "$measure" - "$build/bench/shell/shell_probe" dock "$build/zorelik" "$bare"
echo "== StatusNotifierItem tray (status-notifier-watcher, gtk-sni-tray-standalone)"
"$root/scripts/desktop.sh" "$run/sni" sni nosound -- \
    bash -c "$measure" - "$build/bench/shell/sni_probe" registered "$build/zorelik" "$bare"
