#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for 10^7 executions in all (split over the machine's cores as libFuzzer
# jobs sharing one corpus) and prints, per target: executions, wall time, executions per second,
# coverage reached and the corpus size. Any finding fails the run and its input is kept.
#   fuzz/bench.sh [EXECUTIONS]        (builds the fuzz preset first; default 10^7)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
total=${1:-10000000}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target zorelik_fuzz >/dev/null

# ZORELIK_FUZZ_TARGETS="fuzz_a fuzz_b" runs just those.
read -r -a targets <<<"${ZORELIK_FUZZ_TARGETS:-}"
if [ ${#targets[@]} -eq 0 ]; then
    for f in build-fuzz/fuzz/fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi
jobs=$(nproc)
per_job=$(( (total + jobs - 1) / jobs ))
scratch=$(mktemp -d /tmp/zorelik-fuzzbench.XXXXXX)
# Caches of system libraries (fontconfig under the editor's widgets) are no leaks of ours.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
trap 'rm -rf "$scratch"' EXIT
findings=${ZORELIK_FUZZ_FINDINGS:-/tmp/zorelik-fuzz-findings}

printf '%-18s %12s %8s %10s %6s %7s\n' target executions seconds exec/s cov corpus
status=0
for t in "${targets[@]}"; do
    dir="$scratch/$t"
    mkdir -p "$dir/corpus"
    cp fuzz/corpus/"$t"/* "$dir/corpus/" 2>/dev/null || true
    start=$(date +%s.%N)
    ok=1
    (cd "$dir" && "$root/build-fuzz/fuzz/$t" -jobs="$jobs" -workers="$jobs" -runs="$per_job" \
        -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/" corpus >/dev/null 2>&1) || ok=0
    end=$(date +%s.%N)
    runs=$(cat "$dir"/fuzz-*.log | awk '/^stat::number_of_executed_units/ {s += $2} END {print s + 0}')
    cov=$(cat "$dir"/fuzz-*.log | grep -oE 'cov: [0-9]+' | awk '{if ($2 > m) m = $2} END {print m + 0}')
    awk -v t="$t" -v r="$runs" -v a="$start" -v b="$end" -v c="$cov" -v n="$(ls "$dir/corpus" | wc -l)" \
        'BEGIN {printf "%-18s %12d %8.1f %10.0f %6d %7d\n", t, r, b - a, r / (b - a), c, n}'
    if [ $ok = 0 ] || compgen -G "$dir/crash-*" >/dev/null || compgen -G "$dir/leak-*" >/dev/null; then
        status=1
        mkdir -p "$findings/$t"
        cp "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$findings/$t/" 2>/dev/null || true
        grep -h -A3 'property failed\|ERROR:' "$dir"/fuzz-*.log | head -20 >&2 || true
        echo "  $t: FINDING, inputs kept in $findings/$t" >&2
    fi
done
exit $status
