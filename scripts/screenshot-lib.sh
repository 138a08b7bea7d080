# SPDX-License-Identifier: GPL-3.0-or-later
# Shared start of the screenshot scripts: source it with the program's path (or nothing) and the
# desktop's options. It builds the program if needed, starts a private desktop, copies the
# program into a temporary folder $run/bin (so no settings file of yours is touched) and stops
# everything on exit. The caller sets $pid once it has started the program.
#   source scripts/screenshot-lib.sh "$1" nosound
shot_program=${1:-}
shift || true
if [ -z "$shot_program" ]; then
  bash scripts/install-deps run
  cmake --preset default >/dev/null
  cmake --build --preset default >/dev/null
  shot_program=build/zorelik
fi

source scripts/desktop.sh
run=$(mktemp -d "${TMPDIR:-/tmp}/zorelik-shot.XXXXXX")
chmod 755 "$run"  # a sway desk's user must reach it
pid=
shot_finish() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  desktop_stop
  rm -rf "$run"
}
trap shot_finish EXIT
desktop_start "$run/desk" "$@"
mkdir -p "$run/bin"
cp "$shot_program" "$run/bin/zorelik"
ln -s "$(cd "$(dirname "$shot_program")" && pwd)/lib" "$run/bin/lib"  # the sound module
[ -z "${DESKTOP_USER:-}" ] || chown -R "$DESKTOP_USER:" "$run/bin"
