#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as the desktop meets it: exactly the
# expected files, a desktop entry that desktop-file-validate accepts, and a MIME type that
# update-mime-database and xdg-mime give to SPR files by name and by content (both of xdg-mime's
# ways: the generic one through File::MimeInfo, and GNOME's through gio), with the viewer as the
# program that opens them; the manual pages as man finds them below the prefix; then the
# thumbnailer entry's command, run as file managers run it, and GNOME's own thumbnail factory
# where it can run.
#   install_test.sh BUILD_DIR SAMPLES_DIR EXPECTED_FILE...   (paths relative to the prefix)
# Exits 77 (skipped) when a desktop tool is not installed.
set -euo pipefail
build="$1" samples="$2"
shift 2
for tool in desktop-file-validate update-mime-database update-desktop-database xdg-mime mimetype gio identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected '$2', got '$3'"; fail=1; else echo "ok: $1"; fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null
check "installed files" "$(printf '%s\n' "$@" | sort)" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)"

desktop-file-validate "$prefix/share/applications/pellmire.desktop" && echo "ok: desktop-file-validate" || fail=1

update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
cp "$samples/walker.spr" "$work/walker.spr"
cp "$samples/walker.spr" "$work/walker.bin"  # misnamed: known by its signature
# Another signature, one byte changed: not claimed by content. Named .spr, the name alone gives
# the type (the reader then says the signature is wrong).
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[3] = 3; open(sys.argv[2], "wb").write(d)' \
  "$samples/walker.spr" "$work/wrong.dat"
mkdir -p "$work/home"
for desktop in "" GNOME; do
  query() {
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_CURRENT_DESKTOP="$desktop" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
      XDG_DATA_DIRS="$prefix/share:/usr/share" xdg-mime query "$@"
  }
  via="${desktop:-generic}"
  check "$via: walker.spr" image/x-spr "$(query filetype "$work/walker.spr")"
  check "$via: walker.bin, by content" image/x-spr "$(query filetype "$work/walker.bin")"
  actual="$(query filetype "$work/wrong.dat")"
  [ "$actual" != image/x-spr ] && echo "ok: $via: wrong signature is $actual" || { echo "FAIL: $via: wrong signature claimed"; fail=1; }
  check "$via: the program for image/x-spr" pellmire.desktop "$(query default image/x-spr)"
done

# `man pellmire`, `man pellmire-export` and `man pellmire-pack` with the prefix's pages on the MANPATH.
if command -v man >/dev/null; then
  for program in pellmire pellmire-export pellmire-pack; do
    check "man $program" "$prefix/share/man/man1/$program.1.gz" "$(MANPATH="$prefix/share/man" man -w "$program")"
    MANPATH="$prefix/share/man" MANWIDTH=80 man "$program" 2>/dev/null | grep -q "^NAME" || { echo "FAIL: man $program shows no page"; fail=1; }
  done
else
  echo "not run: man pages (man is not installed)"
fi

# The thumbnailer's Exec line with %s (size), %i (input path) and %o (output path) filled in.
entry="$prefix/share/thumbnailers/pellmire.thumbnailer"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
check "thumbnailer MIME type" "image/x-spr;" "$(sed -n 's/^MimeType=//p' "$entry")"
thumbnail() {  # thumbnail SIZE INPUT OUTPUT: runs the filled-in Exec line with the installed programs
  local line="${exec_line//%s/$1}"
  line="${line//%i/$2}"
  line="${line//%o/$3}"
  read -r -a words <<<"$line"
  PATH="$prefix/bin:$PATH" "${words[@]}" >/dev/null
}
thumbnail 128 "$work/walker.spr" "$work/walker.png"
check "walker.spr thumbnail at 128: frame 1 enlarged twice" "PNG 64x96" "$(identify -format '%m %wx%h' "$work/walker.png")"
thumbnail 256 "$samples/chest.spr" "$work/chest.png"
check "chest.spr thumbnail at 256: 6 times" "PNG 222x138" "$(identify -format '%m %wx%h' "$work/chest.png")"
thumbnail 32 "$samples/chest.spr" "$work/chest32.png"
check "chest.spr thumbnail at 32: reduced" "PNG 32x20" "$(identify -format '%m %wx%h' "$work/chest32.png")"
head -c 600 "$samples/walker.spr" >"$work/cut.spr"
if thumbnail 128 "$work/cut.spr" "$work/cut.png" 2>/dev/null; then echo "FAIL: a damaged file got a thumbnail"; fail=1; fi
[ -e "$work/cut.png" ] && { echo "FAIL: a damaged file left a file"; fail=1; } || echo "ok: damaged file: exit 1, nothing written"

# GNOME's factory runs the command inside bubblewrap, which sees only /usr: in a mount namespace
# of its own the installed programs are bound over /usr/local/bin for it. Not with programs built
# with sanitizers (PELLMIRE_SANITIZED set): the sandbox's system call filter stops their runtime.
gnome="$(dirname "$0")/gnome_thumbnail.py"
if [ -n "${PELLMIRE_SANITIZED:-}" ]; then
  echo "not run: GNOME's thumbnail factory (programs built with sanitizers)"
elif command -v bwrap >/dev/null && unshare --mount true 2>/dev/null; then
  set +e
  size="$(unshare --mount --propagation private sh -c '
    mount --bind "$1/bin" /usr/local/bin &&
    XDG_DATA_DIRS="$1/share:/usr/share" XDG_CACHE_HOME="$2/cache" HOME="$2/home" /usr/bin/python3 "$3" "$4"' \
    sh "$prefix" "$work" "$gnome" "$work/walker.spr" 2>"$work/gnome.log" | tail -n 1)"
  set -e
  if grep -q '^skipped' "$work/gnome.log"; then
    echo "not run: $(cat "$work/gnome.log")"
  else
    check "GNOME's thumbnail factory, walker.spr at its normal size" "64 96" "$size"
    [ "$size" = "64 96" ] || cat "$work/gnome.log"
  fi
else
  echo "not run: GNOME's thumbnail factory (needs bwrap and a mount namespace)"
fi
exit $fail
