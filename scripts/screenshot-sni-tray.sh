#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/tray-sni.png or docs/tray-sway.png: starts the program on a private desk with a
# StatusNotifierItem tray, waits until its item is registered and painted, and captures the
# tray (shown at twice its size). Desks: sni (X, gtk-sni-tray-standalone) and sway (a Wayland
# session, waybar's tray; grim takes the picture).
# Usage: scripts/screenshot-sni-tray.sh [PROGRAM] [sni|sway]   (default: build/zorelik, sni)
set -euo pipefail
cd "$(dirname "$0")/.."
desk=${2:-sni}
case "$desk" in sni | sway) ;; *) echo "desk: sni or sway" >&2; exit 2 ;; esac
out=docs/tray-$desk.png
source scripts/screenshot-lib.sh "${1:-}" "$desk" nosound
(cd "$run" && desktop_exec "$run/bin/zorelik") >"$run/zorelik.log" 2>&1 &
pid=$!

registered() {
  desktop_run dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems | grep -q string
}
desktop_wait 20 registered || { cat "$run/zorelik.log" >&2; echo "no item registered" >&2; exit 1; }

shot() {
  if [ "$desk" = sway ]; then
    # waybar's bar: the top 28 rows; its tray sits at the right end.
    desktop_run grim "$DESKTOP_RUN/whole.png" &&
      /usr/bin/convert "$DESKTOP_RUN/whole.png" -crop 160x28+864+0 +repage "$run/tray.png"
  else
    # gtk-sni-tray-standalone's bar spans the screen; its items start at the left end.
    local w; w=$(xdotool search --pid "$DESKTOP_TRAY_PID" | tail -n1)
    import -window "$w" "$run/bar.png" &&
      /usr/bin/convert "$run/bar.png" -crop 160x30+0+0 +repage "$run/tray.png"
  fi
}
painted() { # the picture arrives a moment after the registration: wait until it is not plain
  shot && [ "$(/usr/bin/convert "$run/tray.png" -format %k info:)" -gt 8 ]
}
sleep 1
desktop_wait 10 painted || { echo "the item did not paint" >&2; exit 1; }
mkdir -p docs
/usr/bin/convert "$run/tray.png" -scale 200% -strip -define png:exclude-chunks=date,time "$out"
echo "wrote $out"
