#!/usr/bin/env bash
# Checks a manual page as man and groff read it: formatted by man (man-db) and by groff with
# every warning on, it draws not one warning; and, given the program, it names every option
# that PROGRAM --help lists.
#   check_man_page.sh PAGE [PROGRAM]   PAGE may be gzip'd. Exits 77 (skipped) without man or groff.
set -euo pipefail
page="$1"
program="${2:-}"
for tool in man groff zcat; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/text" 2>"$work/man.log" || fail=1
zcat -f "$page" | groff -ww -z -man 2>"$work/groff.log" || fail=1
for log in man groff; do
  if [ -s "$work/$log.log" ]; then
    echo "FAIL: $log warns about $page:"
    cat "$work/$log.log"
    fail=1
  fi
done
grep -q '^NAME' "$work/text" || { echo "FAIL: man shows no NAME section of $page"; fail=1; }

if [ -n "$program" ]; then
  # The page's text with roff's escapes for dashes and fonts taken out.
  zcat -f "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' >"$work/plain"
  # The options column of the help: lines that start, indented, with a dash ("  -j, --jobs N  ...").
  options="$("$program" --help | sed -n 's/^ \{2,\}\(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr ',' '\n' | tr -d ' ')"
  [ -n "$options" ] || { echo "FAIL: $program --help lists no options"; fail=1; }
  for option in $options; do
    if grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|\$)" "$work/plain"; then
      echo "ok: $option"
    else
      echo "FAIL: $page does not name $option, which $program --help lists"
      fail=1
    fi
  done
fi
[ $fail -eq 0 ] && echo "ok: $page"
exit $fail
