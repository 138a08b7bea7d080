#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: the validators accept the desktop entry and the
# software-centre description, cpack builds the .deb, it unpacks into a fresh folder with all
# its files, every package it depends on exists in Debian, and the unpacked program, run by a
# user who cannot write beside it, starts in the tray, stays running, ends on a close request,
# keeps its settings in ~/.config/zorelik/, loads its sound module for a signal, and says why it
# cannot wake the computer while its wake helper lacks the capability.
# Usage: desktop_package.sh SOURCE_DIR BUILD_DIR CLOSE_WINDOW_TOOL
set -euo pipefail
pid=
work=
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  [ -z "$work" ] || [ "${keep_work:-}" ] || { chmod -R u+w "$work"; rm -rf "$work"; }
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${1:-}" = --start ]; then # --start PROGRAM WORKDIR CLOSER, on a desktop of its own
  program=$2
  work=$3
  closer=$4
  keep_work=1 # the caller removes it
  bus=
  stop_bus() { [ -z "$bus" ] || kill "$bus" 2>/dev/null || true; }
  trap 'stop_bus; cleanup' EXIT
  # A user who cannot write into the program's folder, as after installing the package. Root
  # writes anywhere, so root runs it as nobody.
  user=$work/user
  mkdir -p "$user/runtime" "$user/home"
  chmod 700 "$user/runtime"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$user"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    chmod a-w "$(dirname "$program")"
  fi
  as_user+=(env HOME="$user/home" XDG_RUNTIME_DIR="$user/runtime"
            XDG_CONFIG_HOME="$user/home/.config" XDG_CACHE_HOME="$user/home/.cache"
            XDG_DATA_HOME="$user/home/.local/share")
  bus=$("${as_user[@]}" dbus-daemon --session --fork --address="unix:path=$user/runtime/bus" \
        --print-pid=1)
  (cd "$user/home" &&
    exec "${as_user[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$user/runtime/bus" "$program") \
    >"$work/run.log" 2>&1 &
  pid=$!
  panel=$(xdotool search --classname '^panel$' | head -n1)
  [ -n "$panel" ] || fail "no tray host"
  docked() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
      xwininfo -tree -id "$panel" | grep -q "$(printf '0x%x' "$w") " && return 0
    done
    return 1
  }
  main_window() { # its top-level window, mapped or (while in the tray) not
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
      xdotool getwindowname "$w" | grep -q '^Зорелик' && { echo "$w"; return 0; }
    done
    return 1
  }
  # It starts in the tray, showing no window.
  for _ in $(seq 100); do # about 20 s at most on a loaded machine
    docked && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  docked || { cat "$work/run.log"; fail "its icon did not appear in the tray"; }
  sleep 2
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the program did not stay running"; }
  window=$(main_window) || fail "the program has no main window"
  xwininfo -id "$window" | grep -q 'Map State: IsUnMapped' || fail "its window is shown at start"

  # Closing its window, as the window manager's close box does, ends the program cleanly.
  "$closer" "$window" || fail "cannot ask the window to close"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && { cat "$work/run.log"; fail "a close request did not end it"; }
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || { cat "$work/run.log"; fail "the program ended with status $status"; }
  # It saved its settings on the way out, in the user's folder since its own is read-only.
  [ -s "$user/home/.config/zorelik/zorelik.INI" ] ||
    fail "no settings file in ~/.config/zorelik/: $(find "$user" -name '*.INI')"
  [ ! -e "$(dirname "$program")/zorelik.INI" ] || fail "settings written beside the program"

  # A rule that is due at once sounds its signal (the melody, for a file that is not there):
  # the program loads its sound module from the unpacked tree. No window holds after 23:59:00.
  while [ "$(date +%H%M)" = 2359 ]; do sleep 1; done
  printf '%s\r\n' '[Scheduler]' 'RightsAmount=1' 'Right1=Now,T,0000-2359,0:1111111,1:/no/such.wav,0,1:/bin/true' \
    >"$user/home/.config/zorelik/zorelik.INI"
  (cd "$user/home" &&
    exec "${as_user[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$user/runtime/bus" "$program") \
    >"$work/run.log" 2>&1 &
  pid=$!
  loaded() { grep -q '/usr/lib/zorelik/zorelik-sound\.so$' "/proc/$pid/maps"; }
  for _ in $(seq 100); do loaded && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  loaded || { cat "$work/run.log"; fail "the sound module was not loaded for the signal"; }
  ! grep -q 'no sound output' "$work/run.log" || { cat "$work/run.log"; fail "no sound output"; }
  # It wakes the computer for the rule's next day through the helper beside it, which has no
  # capability in an unpacked tree (postinst has not run): the program says so, and why.
  why='нет права будить компьютер (нужно: sudo setcap cap_wake_alarm+ep [^)]*/usr/lib/zorelik/zorelik-wake)'
  for _ in $(seq 50); do grep -q "$why" "$work/run.log" && break; sleep 0.2; done
  grep -q "$why" "$work/run.log" ||
    { cat "$work/run.log"; fail "the program did not say why it cannot wake the computer"; }
  exit 0
fi

src=$1
build=$2
closer=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zorelik-deb.XXXXXX")

# -- the validators, on the sources and (below) on the unpacked tree
out=$(desktop-file-validate "$src/data/zorelik.desktop" 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry has remarks: $out"
appstreamcli validate --no-net --pedantic "$src/data/org.zorelik.zorelik.metainfo.xml" ||
  fail "metainfo not accepted"

# -- build and unpack the package
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/zorelik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one zorelik_*.deb, got: ${debs[*]}"
deb=${debs[0]}
root=$work/root
dpkg -x "$deb" "$root"

for f in usr/bin/zorelik usr/lib/zorelik/zorelik-sound.so usr/lib/zorelik/zorelik-wake \
         usr/share/applications/zorelik.desktop \
         usr/share/metainfo/org.zorelik.zorelik.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zorelik.svg; do
  [ -s "$root/$f" ] || fail "missing in the package: $f"
done
[ -x "$root/usr/bin/zorelik" ] || fail "zorelik is not executable"
[ -x "$root/usr/lib/zorelik/zorelik-wake" ] || fail "zorelik-wake is not executable"
for n in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${n}x$n/apps/zorelik.png
  [ -f "$png" ] || fail "missing icon ${n}x$n"
  file -b "$png" | grep -q "^PNG image data, $n x $n," || fail "icon ${n}x$n is $(file -b "$png")"
done
cmp -s "$root/usr/share/icons/hicolor/16x16/apps/zorelik.png" "$src/src/ui/icons/clock.png" ||
  fail "the 16x16 icon is not the tray picture"
out=$(desktop-file-validate "$root/usr/share/applications/zorelik.desktop" 2>&1) ||
  fail "installed desktop entry: $out"
appstreamcli validate-tree --no-net "$root" || fail "installed tree not accepted"
# The menu entry and the autostart copy of it must reach the installed program.
for key in Exec TryExec; do
  cmd=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$root/usr/share/applications/zorelik.desktop")
  [ -x "$root/usr/bin/$cmd" ] || fail "$key=$cmd is not in usr/bin"
done

# -- its dependencies: each group of alternatives names a Debian package that is installed
# in a fitting version or available from the archive
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package declares no dependencies"
for need in libqt6core6 libqt6widgets6 libqt6multimedia6 libsndfile1 libxcb1 \
            gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-translations-l10n; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
satisfied() { # NAME [OP VERSION]
  local have
  have=$(dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null |
         sed -n 's/^install ok installed //p')
  [ -n "$have" ] ||
    have=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')
  [ -n "$have" ] || return 1
  [ $# -eq 1 ] || dpkg --compare-versions "$have" "$2" "$3"
}
split='s/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))?.*/\1 \3 \4/'
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=
  IFS='|' read -ra alts <<<"$group"
  for alt in "${alts[@]}"; do
    # "name (>= 1.2)" gives name, ">=" and "1.2"; a bare name gives only the name
    read -r name op ver <<<"$(sed -E "$split" <<<"$alt")"
    if [ -n "$op" ]; then satisfied "$name" "$op" "$ver" && ok=1; else satisfied "$name" && ok=1; fi
    [ -n "$ok" ] && break
  done
  [ -n "$ok" ] || fail "dependency not in Debian here: $group"
done
missing=$(ldd "$root/usr/bin/zorelik" "$root/usr/lib/zorelik/zorelik-sound.so" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

# -- the unpacked program starts and stays running. It gets an X server, bus and tray host of
# its own: other tests look for the program's windows by name on the shared one.
"$src/scripts/desktop.sh" "$work/desk" nosound -- \
  "$0" --start "$root/usr/bin/zorelik" "$work" "$closer" ||
  fail "the unpacked program did not run as expected"
echo "ok: $(basename "$deb"), Depends: $depends"
