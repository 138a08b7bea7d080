#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The signal at its end, on the real program in a private test desktop (see meets_its_end.py):
#
#   bench/signal/meets_its_end.sh term|return [ROUNDS=10]
#
# BUILD_DIR picks the build (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export BUILD_DIR=$(cd "${BUILD_DIR:-$root/build}" && pwd)
desk=$(mktemp -d /tmp/zorelik-end-desk.XXXXXX)
trap 'rm -rf "$desk"' EXIT
"$root/scripts/desktop.sh" "$desk" nowm notray nosound -- \
    /usr/bin/python3 "$root/bench/signal/meets_its_end.py" "$@"
