#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree and runs Debian's package checker
# on it: an error fails, warnings are listed. Also keeps every source file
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
deb="$out/fragkit_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
# lintian complains about being run as root, which CI does; that line is no finding.
report="$(lintian --no-cfg --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
[ -z "$report" ] || echo "$report"
if echo "$report" | grep -q '^E: '; then
  fail "lintian reports errors"
fi
contents="$(dpkg-deb --fsys-tarfile "$deb" | tar -t)"
grep -qx './usr/share/doc/fragkit/copyright' <<< "$contents" || fail "no copyright file"
echo "PASS: lintian accepts $deb"
