#!/usr/bin/env bash
# lintian, Debian's package checker, on every package deb_test.sh built: no error and no warning.
#   lintian_test.sh OUT_DIR
# One warning is not ours to mend: initial-upload-closes-no-bugs asks the first upload to close
# its "intent to package" bug, which is filed on Debian's bug tracker when the package is
# offered to Debian, and only then has a number to name. Exits 77 (skipped) when lintian is not
# installed.
set -euo pipefail
command -v lintian >/dev/null || { echo "skipped: lintian is not installed"; exit 77; }
debs=("$1"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no packages in $1"; exit 1; }
lintian --version
echo "checking: ${debs[*]##*/}"
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "${debs[@]}" 2>&1 |
  { grep -v '^running with root privileges' || true; }
