#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tray pictures in the program are the ones their pixel maps give: 16 x 16, at most 16
# colours, with a transparent background, and the ringing clock differs from the still one.
# Usage: desktop_icons.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zorelik-icons.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
im=/usr/bin/convert # ImageMagick; /usr/local/bin may hold another convert

"$src/scripts/make-icons" "$work"
for name in clock clock-ringing; do
  shipped=$src/src/ui/icons/$name.png
  file -b "$shipped" | grep -q '^PNG image data, 16 x 16, 4-bit colormap' ||
    fail "$name.png is $(file -b "$shipped")"
  differ=$(/usr/bin/compare -metric AE "$shipped" "$work/$name.png" null: 2>&1) || true
  [ "$differ" = 0 ] ||
    fail "$name.png differs from its pixel map in $differ pixels: run scripts/make-icons"
  opaque=$("$im" "$shipped" -format '%[opaque]' info: | tr A-Z a-z)
  [ "$opaque" = false ] || fail "$name.png has no transparency"
  [ "$("$im" "$shipped" -format '%k' info:)" -le 16 ] || fail "$name.png has more than 16 colours"
done
differ=$(/usr/bin/compare -metric AE "$src/src/ui/icons/clock.png" \
         "$src/src/ui/icons/clock-ringing.png" null: 2>&1) || true
[ "$differ" -gt 10 ] || fail "the ringing clock hardly differs from the still one ($differ pixels)"
echo "ok"
