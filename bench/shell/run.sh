#!/usr/bin/env bash
# Whole-process figures of the program in the tray, on a private X server with a tray host:
# start-up to the icon docked (target: at most 300 ms) and resident memory after 10 s idle
# (target: at most 1.3 x a bare Qt Widgets tray program built the same way).
#   bench/shell/run.sh [BUILD_DIR]      (default: build-ci, the test command's)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-ci}" && pwd)
probe=$build/bench/shell/shell_probe
bare=$build/bench/shell/bench_shell_bare_tray
run=$(mktemp -d /tmp/bench-shell.XXXXXX)
trap 'rm -rf "$run"' EXIT
"$root/scripts/desktop.sh" "$run/desktop" nosound -- bash -c "
    '$probe' dock '$build/zorelik' 10
    '$probe' dock '$bare' 10
    z=\$('$probe' rss '$build/zorelik' 10); echo \"\$z\"
    b=\$('$probe' rss '$bare' 10); echo \"\$b\"
    zk=\$(sed -E 's/.*VmRSS ([0-9]+) kB.*/\1/' <<<\"\$z\")
    bk=\$(sed -E 's/.*VmRSS ([0-9]+) kB.*/\1/' <<<\"\$b\")
    awk -v z=\"\$zk\" -v b=\"\$bk\" 'BEGIN { printf \"resident memory ratio: %.2f (target <= 1.30)\n\", z / b }'
"
