#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target over its committed corpus (the seeds and every past finding), then
# explores for a while. New inputs go to a scratch folder; a crash leaves its input there and
# fails the run.
#   fuzz/run.sh BUILD_DIR SECONDS [-runs=N ...extra libFuzzer flags]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 seconds=$2; shift 2
targets=()
for f in "$build"/fuzz/fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && targets+=("$(basename "$f")"); done
scratch=$(mktemp -d /tmp/zorelik-fuzz.XXXXXX)
# Caches of system libraries (fontconfig under the editor's widgets) are no leaks of ours.
export LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp:print_suppressions=0"
trap 'rm -rf "$scratch"' EXIT
# As many at once as there are cores: each target is one process.
parallel=$(nproc)

run_one() {
    local t=$1 out="$scratch/$1"; shift
    mkdir -p "$out/new"
    local seeds=()
    [ -d "$here/corpus/$t" ] && seeds=("$here/corpus/$t")
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$out/" "$@" "$out/new" "${seeds[@]}" \
        >"$out/log" 2>&1
}

pids=() names=() status=0
finish() {  # wait for the oldest running target and report it
    local p=${pids[0]} t=${names[0]}
    pids=("${pids[@]:1}") names=("${names[@]:1}")
    if wait "$p"; then
        echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$scratch/$t/log" | awk '{print $2}') runs, ok"
    else
        echo "fuzz $t: FAILED" >&2
        tail -n 60 "$scratch/$t/log" >&2
        for a in "$scratch/$t"/crash-* "$scratch/$t"/leak-* "$scratch/$t"/timeout-* "$scratch/$t"/oom-*; do
            [ -e "$a" ] || continue
            mkdir -p "${ZORELIK_FUZZ_FINDINGS:-/tmp/zorelik-fuzz-findings}/$t"
            cp "$a" "${ZORELIK_FUZZ_FINDINGS:-/tmp/zorelik-fuzz-findings}/$t/"
            echo "  input kept in ${ZORELIK_FUZZ_FINDINGS:-/tmp/zorelik-fuzz-findings}/$t/$(basename "$a")" >&2
        done
        status=1
    fi
}
for t in "${targets[@]}"; do
    [ ${#pids[@]} -ge "$parallel" ] && finish
    run_one "$t" "$@" &
    pids+=($!) names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do finish; done
exit $status
