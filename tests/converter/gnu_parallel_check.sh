#!/usr/bin/env bash
# The GNU parallel line of docs/converter.md, run locally: one process per file from find, the
# folder tree kept with {//}, writes the same files, byte for byte, as one --out-dir run of the
# whole folder.
set -euo pipefail
exe=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$exe" -q --form all-gif89a --out-dir "$work/one" "$src"
(cd "$src" && find . -iname '*.spr' -print0 |
  parallel -0 -j 4 "$exe" -q --form all-gif89a --out-dir "$work/many/{//}" {})
diff -r "$work/one" "$work/many"
test -n "$(find "$work/one" -name '*.gif')"
echo ok
