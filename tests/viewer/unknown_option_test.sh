#!/bin/sh
# pellmire --bogus: exit status 2, nothing on standard output, one line on standard error.
#   unknown_option_test.sh PELLMIRE
set -u
dir=$(mktemp -d) && trap 'rm -rf "$dir"' EXIT
XDG_RUNTIME_DIR="$dir" QT_QPA_PLATFORM=offscreen "$1" --bogus some.spr >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 2 ] || { echo "exit status $status, not 2"; exit 1; }
[ ! -s "$dir/out" ] || { echo "standard output not empty:"; cat "$dir/out"; exit 1; }
expected="pellmire: unrecognized option '--bogus' (try 'pellmire --help')"
[ "$(cat "$dir/err")" = "$expected" ] || { echo "standard error:"; cat "$dir/err"; exit 1; }
