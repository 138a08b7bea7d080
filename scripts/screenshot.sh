#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/main-window.png: starts the program on a private virtual desktop with a sample
# settings file, brings its main window up showing the first rule, and captures the window.
# The program runs from a copy in a temporary folder, so no settings file of yours is touched.
# Usage: scripts/screenshot.sh [PROGRAM]   (default: build/zorelik, built if needed)
#        QT_SCALE_FACTOR=1.25 scripts/screenshot.sh   writes docs/main-window-1.25.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/main-window${QT_SCALE_FACTOR:+-$QT_SCALE_FACTOR}.png
source scripts/screenshot-lib.sh "${1:-}" nosound
# The settings file as the program keeps it: windows-1251 with CRLF lines.
printf '%s\r\n' \
  '[Main]' 'RingOnEvent=1' 'ScreenSaverOff=0' \
  '[TVConfig]' 'TVPath=/usr/bin/tvtime' 'TVTitle=tvtime' \
  '[Scheduler]' 'RightsAmount=3' \
  'Right1=Утренний сигнал,T,0700-0715,0:1111100,1:/usr/share/sounds/zorelik/ring.wav,1:3;5,1:/usr/bin/mpv --no-video radio.m3u' \
  'Right2=Новости,T,2100-2130,1:01.02.2027-28.02.2027,0,0,0:7' \
  'Right3=Правило 3,F,0000-2359,0:1111111,0,0,1:' |
  iconv -f UTF-8 -t CP1251 >"$run/bin/zorelik.INI"

(cd "$run" && exec "$run/bin/zorelik") >"$run/zorelik.log" 2>&1 &
pid=$!
title='Зорелик v.1.03'
desktop_wait 20 xdotool search --pid "$pid" --name "$title" ||
  { cat "$run/zorelik.log" >&2; echo "no main window" >&2; exit 1; }
# It starts in the tray; a second start brings the running one's window up.
timeout 10 "$run/bin/zorelik" >>"$run/zorelik.log" 2>&1 || true
visible() { desktop_shown_window "$pid" "$title"; }  # the main window while it is mapped
desktop_wait 10 visible || { cat "$run/zorelik.log" >&2; echo "the window did not come up" >&2; exit 1; }
win=$(visible | head -n1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
xdotool windowmove --sync "$win" 20 40 >/dev/null 2>&1 || true
sleep 1  # let it paint
mkdir -p docs
import -frame -window "$win" "$run/main.png"
/usr/bin/convert "$run/main.png" -strip -define png:exclude-chunks=date,time "$out"
echo "wrote $out"
