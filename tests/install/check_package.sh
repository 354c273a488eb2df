#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from the build tree and runs Debian's package checker
# on each: an error fails, warnings are listed. Also keeps every source file
# naming its licence.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir="$1"
build="$2"
version="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

missing="$(cd "$source_dir" && git ls-files -- '*.cpp' '*.h' '*.ui' '*CMakeLists.txt' 'scripts/*' '*.sh' '*.py' \
  | grep -v '^tests/fixtures/.*[^y]$' | while read -r f; do
      head -3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$f"
    done)" || true
[ -z "$missing" ] || fail "no SPDX line in: $missing"
[ -f "$source_dir/LICENSE" ] || fail "no LICENSE file"

if ! command -v lintian > /dev/null; then
  echo "SKIP: lintian is not installed (Debian package lintian)"
  exit 0
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; fail "cpack"; }
arch="$(dpkg --print-architecture)"
for package in fragkit-cli fragkit; do
  deb="$out/${package}_${version}_${arch}.deb"
  [ -f "$deb" ] || fail "no package $deb"
  # lintian complains about being run as root, which CI does; that line is no finding.
  report="$(lintian --no-cfg --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
  [ -z "$report" ] || echo "$report"
  if echo "$report" | grep -q '^E: '; then
    fail "lintian reports errors in $package"
  fi
  contents="$(dpkg-deb --fsys-tarfile "$deb" | tar -t)"
  grep -qx "./usr/share/doc/$package/copyright" <<< "$contents" || fail "no copyright file in $package"
  echo "PASS: lintian accepts $deb"
done

# The command line alone: none of the window's files or libraries, so that a
# server without a display installs no desktop for it.
cli="$out/fragkit-cli_${version}_${arch}.deb"
files="$(dpkg-deb --fsys-tarfile "$cli" | tar -t | grep -v '/$' | sort | tr '\n' ' ')"
[ "$files" = "./usr/bin/fragkit-cli ./usr/share/doc/fragkit-cli/changelog.gz ./usr/share/doc/fragkit-cli/copyright ./usr/share/man/man1/fragkit-cli.1.gz " ] \
  || fail "fragkit-cli holds: $files"
depends="$(dpkg-deb -f "$cli" Depends Recommends)"
for library in libqt6gui6 libqt6widgets6 libqt6charts6 libqt6opengl6 qt6-qpa-plugins gnome-keyring; do
  ! grep -q "$library" <<< "$depends" || fail "fragkit-cli needs $library: $depends"
done
# The window brings the command line its services run.
gui="$out/fragkit_${version}_${arch}.deb"
dpkg-deb -f "$gui" Depends | grep -q "fragkit-cli (= $version)" || fail "fragkit does not depend on fragkit-cli"
! dpkg-deb --fsys-tarfile "$gui" | tar -t | grep -q 'bin/fragkit-cli' || fail "fragkit holds fragkit-cli too"
echo "PASS: fragkit-cli holds the command line alone, and fragkit needs it"
