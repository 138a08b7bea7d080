#!/usr/bin/env bash
# The Debian package as a user gets it: the validators accept the desktop entry and the
# software-centre description, cpack builds the .deb, it unpacks into a fresh folder with all
# its files, every package it depends on exists in Debian, and the unpacked program starts on
# the test desktop's X server and stays running until it is told to stop.
# Usage: desktop_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zorelik-deb.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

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

for f in usr/bin/zorelik \
         usr/share/applications/zorelik.desktop \
         usr/share/metainfo/org.zorelik.zorelik.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/zorelik.svg; do
  [ -s "$root/$f" ] || fail "missing in the package: $f"
done
[ -x "$root/usr/bin/zorelik" ] || fail "zorelik is not executable"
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
for need in libqt6core6 libqt6widgets6 libqt6multimedia6 gstreamer1.0-plugins-base \
            gstreamer1.0-plugins-good; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
satisfied() { # NAME [OP VERSION]
  local have
  have=$(dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | sed -n 's/^install ok installed //p')
  [ -n "$have" ] || have=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')
  [ -n "$have" ] || return 1
  [ $# -eq 1 ] || dpkg --compare-versions "$have" "$2" "$3"
}
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  ok=
  IFS='|' read -ra alts <<<"$group"
  for alt in "${alts[@]}"; do
    read -r name op ver <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))?.*/\1 \3 \4/' <<<"$alt")"
    if [ -n "$op" ]; then satisfied "$name" "$op" "$ver" && ok=1; else satisfied "$name" && ok=1; fi
    [ -n "$ok" ] && break
  done
  [ -n "$ok" ] || fail "dependency not in Debian here: $group"
done
missing=$(ldd "$root/usr/bin/zorelik" | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

# -- the unpacked program starts on the X server and keeps running (in the tray)
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run inside the test desktop"
mkdir -p "$work/config"
(cd "$work" && exec env XDG_CONFIG_HOME="$work/config" "$root/usr/bin/zorelik") \
  >"$work/run.log" 2>&1 &
pid=$!
windows=
for _ in $(seq 100); do # give up after about 20 s on a loaded machine
  windows=$(xdotool search --pid "$pid" 2>/dev/null || true)
  [ -n "$windows" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$windows" ] || { cat "$work/run.log"; fail "the program made no window"; }
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the program did not stay running"; }
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "ok: $(basename "$deb"), Depends: $depends"
