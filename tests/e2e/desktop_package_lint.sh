#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a distribution checks it: cpack builds the .deb, lintian finds no error
# and no warning in it (informational tags are listed), it holds exactly the expected files and
# one maintainer script, the postinst that gives the wake helper its capability (run here on
# the unpacked tree when root), its manual pages pass man's and lexgrog's checks and `man zorelik`
# finds them in the unpacked tree, and its changelog, copyright and AppStream release agree
# with the package's version.
# Usage: desktop_package_lint.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zorelik-lint.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/zorelik_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one zorelik_*.deb, got: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
root=$work/root
dpkg -x "$deb" "$root"

# -- lintian: errors and warnings fail, informational tags are shown
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.txt" || true
[ $lintian_status -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
! grep -Eq '^[EW]: ' "$work/lintian.txt" || fail "lintian reported errors or warnings"

# -- exactly these files, owned by root, and every folder on their way (no empty ones)
expected_files=$(sort <<'EOF'
./usr/bin/zorelik
./usr/lib/zorelik/zorelik-sound.so
./usr/lib/zorelik/zorelik-wake
./usr/share/applications/zorelik.desktop
./usr/share/doc/zorelik/changelog.gz
./usr/share/doc/zorelik/copyright
./usr/share/icons/hicolor/128x128/apps/zorelik.png
./usr/share/icons/hicolor/16x16/apps/zorelik.png
./usr/share/icons/hicolor/256x256/apps/zorelik.png
./usr/share/icons/hicolor/32x32/apps/zorelik.png
./usr/share/icons/hicolor/48x48/apps/zorelik.png
./usr/share/icons/hicolor/64x64/apps/zorelik.png
./usr/share/icons/hicolor/scalable/apps/zorelik.svg
./usr/share/man/man1/zorelik.1.gz
./usr/share/man/ru/man1/zorelik.1.gz
./usr/share/metainfo/org.zorelik.zorelik.metainfo.xml
EOF
)
expected_dirs=$(while read -r f; do
                  d=$(dirname "$f")
                  while [ "$d" != . ]; do echo "$d/"; d=$(dirname "$d"); done
                done <<<"$expected_files" | sort -u)
expected=$(sort <<<"$expected_files"$'\n'"$expected_dirs")
contents=$(dpkg-deb --contents "$deb")
actual=$(awk '{ print $6 }' <<<"$contents" | sort)
[ "$actual" = "$expected" ] ||
  fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]')"
others=$(awk '$2 != "root/root"' <<<"$contents")
[ -z "$others" ] || fail "not owned by root: $others"
# The sound module is a private plug-in: no ldconfig call. The one maintainer script sets the
# wake helper's capability.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
[ "$control" = "./control ./md5sums ./postinst " ] ||
  fail "control files other than control, md5sums and postinst: $control"
dpkg-deb -f "$deb" Depends | grep -q 'libcap2-bin' || fail "Depends lacks libcap2-bin (setcap)"
# -- postinst gives the helper cap_wake_alarm, and only that (on the unpacked tree; as root)
ctrl=$work/ctrl
dpkg-deb -e "$deb" "$ctrl"
[ "$(stat -c %a "$ctrl/postinst")" = 755 ] || fail "postinst is not executable"
helper=$root/usr/lib/zorelik/zorelik-wake
if [ "$(id -u)" -eq 0 ] && command -v getcap >/dev/null; then
  DPKG_ROOT=$root "$ctrl/postinst" configure 2>"$work/postinst.err" ||
    fail "postinst failed: $(cat "$work/postinst.err")"
  if [ -s "$work/postinst.err" ]; then
    echo "postinst said (this file system may keep no capabilities): $(cat "$work/postinst.err")"
  else
    caps=$(getcap "$helper")
    [ "$caps" = "$helper cap_wake_alarm=ep" ] || fail "getcap after postinst: $caps"
  fi
else
  echo "not root: postinst is not run"
fi

# -- the manual pages: man and lexgrog accept them, and man finds them in the unpacked tree
man_dir=$root/usr/share/man
for page in "$man_dir/man1/zorelik.1.gz" "$man_dir/ru/man1/zorelik.1.gz"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on ${page#"$root"}: $warnings"
  lexgrog "$page" >/dev/null || fail "lexgrog cannot read the NAME line of ${page#"$root"}"
done
shown() { env -u MANOPT MANPATH="$man_dir" LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man "$@" 2>&1; }
[ "$(shown -w zorelik)" = "$man_dir/man1/zorelik.1.gz" ] ||
  fail "man zorelik finds $(shown -w zorelik), not the package's page"
page=$(shown zorelik)
for want in 'zorelik - alarm clock and scheduler in the system tray' '^FILES' '^ENVIRONMENT' \
            '^EXIT STATUS' 'XDG_CONFIG_HOME' 'zorelik\.INI'; do
  grep -Eq "$want" <<<"$page" || fail "man zorelik lacks \"$want\":
$page"
done
page=$(shown -L ru zorelik)
for want in 'zorelik - будильник и планировщик в системном лотке' '^ФАЙЛЫ' '^ОКРУЖЕНИЕ' \
            '^КОД ВОЗВРАТА'; do
  grep -Eq "$want" <<<"$page" || fail "man -L ru zorelik lacks \"$want\":
$page"
done

# -- changelog, copyright and AppStream release name the package's version
doc=$root/usr/share/doc/zorelik
gzip -t "$doc/changelog.gz" || fail "changelog.gz is not gzip"
top=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)
[ "$top" = "$version" ] || fail "the changelog's newest entry is $top, the package $version"
day=$(date -u -d "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Date)" +%F)
release=$(grep -o '<release version="[^"]*" date="[^"]*"' \
          "$root/usr/share/metainfo/org.zorelik.zorelik.metainfo.xml" | head -n1)
[ "$release" = "<release version=\"$version\" date=\"$day\"" ] ||
  fail "the AppStream file's newest release is $release, the changelog's $version of $day"
head -n1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "copyright names no GPL-3+ licence"
cmp -s "$src/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL-3 text"
echo "ok: $(basename "$deb") is lintian clean and holds exactly its $(wc -l <<<"$expected_files") files"
