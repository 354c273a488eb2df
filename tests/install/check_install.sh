#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks the tree: the programs,
# the desktop entry, the icons, the AppStream metadata and the manual pages; the
# desktop's validators check their files when they are installed.
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null

id=org.fragkit.Fragkit
expected=(
  bin/fragkit
  bin/fragkit-cli
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/fragkit.1.gz
  share/man/man1/fragkit-cli.1.gz
  share/doc/fragkit/copyright
  share/doc/fragkit/changelog.gz
  share/doc/fragkit-cli/copyright
  share/doc/fragkit-cli/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# Nothing else: no tests, benchmarks or libraries of the build.
extra="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))"
[ -z "$extra" ] || fail "installed beyond the list: $extra"
[ -x "$prefix/bin/fragkit" ] && [ -x "$prefix/bin/fragkit-cli" ] || fail "the programs are not executable"

# Each PNG has the size its folder names.
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done

# One version everywhere.
# The version, then the licence in one line.
license="License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>"
[ "$("$prefix/bin/fragkit-cli" --version)" = "fragkit-cli $version"$'\n'"$license" ] || fail "fragkit-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/fragkit" --version)" = "fragkit $version"$'\n'"$license" ] || fail "fragkit --version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata's licence"
for page in fragkit fragkit-cli; do
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -q '^\.SH COPYRIGHT' || fail "$page.1 has no COPYRIGHT section"
done
zcat "$prefix/share/doc/fragkit/changelog.gz" | head -1 | grep -q "^fragkit ($version)" || fail "the changelog's version"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/fragkit" --help | grep -q '^Usage: fragkit \[--home DIR\]' || fail "fragkit --help"
"$prefix/bin/fragkit-cli" --help | grep -q '^Usage: fragkit-cli' || fail "fragkit-cli --help"
grep -q "version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata's release"
zcat "$prefix/share/man/man1/fragkit.1.gz" | grep -q "Fragkit $version" || fail "the manual's version"
grep -q '^Exec=fragkit$' "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Exec"

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop"
else
  echo "SKIP: desktop-file-validate is not installed (Debian package desktop-file-utils)"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
else
  echo "SKIP: appstreamcli is not installed (Debian package appstream)"
fi
if command -v man > /dev/null; then
  for page in fragkit fragkit-cli; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 > /dev/null)"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
fi
echo "PASS: the installed tree in $prefix"
