#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as the desktop meets it: exactly the
# expected files, a desktop entry that desktop-file-validate accepts, and a MIME type that
# update-mime-database and xdg-mime give to SPR files by name and by content (both of xdg-mime's
# ways: the generic one through File::MimeInfo, and GNOME's through gio), with the viewer as the
# program that opens them.
#   install_test.sh BUILD_DIR SAMPLES_DIR EXPECTED_FILE...   (paths relative to the prefix)
# Exits 77 (skipped) when a desktop tool is not installed.
set -euo pipefail
build="$1" samples="$2"
shift 2
for tool in desktop-file-validate update-mime-database update-desktop-database xdg-mime mimetype gio; do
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
exit $fail
