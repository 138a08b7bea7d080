#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The soak: a simulated day of the scheduler (fake clock, one tick per simulated second, 21
# rules, repetitions, editor changes between ticks), built with ASan/UBSan so that LeakSanitizer
# checks it at the end. Prints the firings accounted for and the heap per simulated hour.
#   bench/soak/run.sh [HOURS]      (default 24)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset asan -B build-soak -DZORELIK_BENCH=ON -DZORELIK_TESTS=OFF >/dev/null
cmake --build build-soak --target zorelik_soak
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
/usr/bin/time -f "wall %e s, max RSS %M KiB" build-soak/bench/soak/zorelik_soak "${1:-24}"
