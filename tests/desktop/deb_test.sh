#!/usr/bin/env bash
# Builds the Debian package with `cpack -G DEB` into a temporary folder and checks it: its files
# are exactly the installed ones under /usr, dpkg-shlibdeps found the libraries of both Qt
# versions, libpng, giflib (pellmire-pack's) and the C++ runtime among its dependencies, the unpacked programs and plugins
# find every library they need, and its manual pages are gzip'd files that man reads.
#   deb_test.sh BUILD_DIR EXPECTED_FILE...   (paths relative to the prefix /usr)
# Exits 77 (skipped) when dpkg-deb or dpkg-shlibdeps is not installed.
set -euo pipefail
build="$1"
shift
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/pellmire_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "FAIL: no pellmire_*.deb in $(ls "$work")"; exit 1; }
echo "built $(basename "$deb")"
fail=0

expected="$(printf 'usr/%s\n' "$@" | sort)"
actual="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)"
if [ "$expected" != "$actual" ]; then
  echo "FAIL: the package's files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$actual") || true
  fail=1
fi

[ "$(dpkg-deb -f "$deb" Package)" = pellmire ] || { echo "FAIL: package name"; fail=1; }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
needed=(libc6 libstdc++6 libpng16-16 libgif7 libqt6core6 libqt6gui6 libqt6widgets6)
[[ " $* " == *"/qt5/"* ]] && needed+=(libqt5core5a libqt5gui5)
for lib in "${needed[@]}"; do
  [[ ", $depends" == *", $lib "* || ", $depends" == *", $lib,"* ]] || { echo "FAIL: $lib missing from Depends"; fail=1; }
done

# Unpacked, every program and plugin finds all its libraries on this system.
dpkg-deb -x "$deb" "$work/root"
while IFS= read -r elf; do
  if ldd "$elf" | grep -q 'not found'; then
    echo "FAIL: ${elf#"$work/root"} needs a library that is not found:"
    ldd "$elf" | grep 'not found'
    fail=1
  fi
done < <(find "$work/root" -type f \( -perm -u+x -o -name '*.so' \))
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  name="$(basename "$page")"
  gzip -t "$page" || { echo "FAIL: $name is not a gzip file"; fail=1; continue; }
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || { echo "FAIL: man shows no page for $name"; fail=1; }
  fi
done
exit $fail
