#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/tray.png: starts the program on a private virtual desktop with a tray host, waits
# until its icon has docked and captures the tray (shown at twice its size).
# The program runs from a copy in a temporary folder, so no settings file of yours is touched.
# Usage: scripts/screenshot-tray.sh [PROGRAM]   (default: build/zorelik, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/tray.png
source scripts/screenshot-lib.sh "${1:-}" nowm nosound
(cd "$run" && exec "$run/bin/zorelik") >"$run/zorelik.log" 2>&1 &
pid=$!

panel=$(xdotool search --classname '^panel$' | head -n1)
[ -n "$panel" ] || { echo "no tray host" >&2; exit 1; }
docked() { # one of the program's windows lies inside the tray host's panel
  local w
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do
    xwininfo -tree -id "$panel" | grep -q "$(printf '0x%x' "$w") " && return 0
  done
  return 1
}
desktop_wait 20 docked || { cat "$run/zorelik.log" >&2; echo "the icon did not dock" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$panel")"
painted() { # the icon paints a moment after docking: wait until the panel is no longer plain
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$run/tray.png" &&
    [ "$(/usr/bin/convert "$run/tray.png" -format %k info:)" -gt 4 ]
}
desktop_wait 10 painted || { echo "the icon did not paint" >&2; exit 1; }
mkdir -p docs
/usr/bin/convert "$run/tray.png" -scale 200% -strip -define png:exclude-chunks=date,time "$out"
echo "wrote $out"
