#!/usr/bin/env bash
# Builds the Debian packages as a packager does and checks them: a build folder of its own
# configured for packages (Debian's compiler flags from dpkg-buildflags, the converter linked
# dynamically, a maintainer), `cpack -G DEB`, then for each package its files, its documentation,
# its Maintainer and its dependencies (each package the libraries it uses and no others), the
# converter linked with the system's libpng, every program and plugin finding its libraries, and
# the manual pages as man reads them. The packages stay in OUT_DIR for lintian and the fresh-root
# check.
#   deb_test.sh SOURCE_DIR PACKAGE_BUILD_DIR OUT_DIR "PACKAGE..." "CMAKE_OPTION..." EXPECTED_FILE...
#     (EXPECTED_FILE: what `cmake --install` puts under the prefix, relative to it; the packages
#     together must hold exactly these under /usr, and each package's copyright and changelog)
# The package build takes CMAKE_BUILD_PARALLEL_LEVEL jobs (default: up to 4). Exits 77 (skipped)
# when dpkg-deb, dpkg-shlibdeps or dpkg-buildflags is not installed.
set -euo pipefail
source_dir="$1" tree="$2" out="$3"
read -r -a packages <<<"$4"
read -r -a options <<<"$5"
shift 5
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags readelf; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
maintainer="Pellmire Spr Viewer tests <pellmire-tests@example.org>"
fail=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected '$2', got '$3'"; fail=1; else echo "ok: $1"; fi
}

# Debian's flags, as debhelper passes them: hardening, CPPFLAGS folded into the compiler's flags.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
         -DPELLMIRE_STATIC_CONVERTER=OFF "-DPELLMIRE_PACKAGE_MAINTAINER=$maintainer" "${options[@]}" &&
       cmake --build "$tree" &&
       rm -rf "$out" && (cd "$tree" && cpack -G DEB -B "$out"); } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "FAIL: the packages could not be built"
  exit 1
fi

expected_all="$(printf 'usr/%s\n' "$@" | sort)"
all=""
for p in "${packages[@]}"; do
  debs=("$out/${p}_"*.deb)
  deb="${debs[0]}"
  if [ ! -f "$deb" ]; then echo "FAIL: no package $p in $out"; fail=1; continue; fi
  files="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)"
  doc="usr/share/doc/$p"
  check "$p: copyright and changelog" "$(printf '%s\n' "$doc/changelog.Debian.gz" "$doc/copyright")" \
    "$(grep "^$doc/" <<<"$files" || true)"
  own="$(grep -v "^$doc/" <<<"$files" || true)"
  # Each package holds its own kind of file and nothing else.
  case "$p" in
    pellmire) pattern='^usr/(bin|share/man|share/applications|share/icons|share/thumbnailers)/' ;;
    pellmire-common) pattern='^usr/share/mime/packages/' ;;
    pellmire-qt6-image-plugin) pattern='^usr/lib/[^/]+/qt6/plugins/imageformats/' ;;
    pellmire-qt5-image-plugin) pattern='^usr/lib/[^/]+/qt5/plugins/imageformats/' ;;
    pellmire-gdk-pixbuf) pattern='^usr/lib/[^/]+/gdk-pixbuf-2.0/2.10.0/loaders/' ;;
    *) echo "FAIL: unknown package $p"; fail=1; continue ;;
  esac
  stray="$(grep -Ev "$pattern" <<<"$own" || true)"
  check "$p: holds only its own files" "" "$stray"
  all+="$own"$'\n'

  check "$p: Maintainer" "$maintainer" "$(dpkg-deb -f "$deb" Maintainer)"
  depends="$(dpkg-deb -f "$deb" Depends)"
  echo "$p: Depends: $depends"
  case "$p" in
    pellmire) needed=(libc6 libstdc++6 libpng16-16 zlib1g libgif7 libqt6core6 libqt6gui6 libqt6widgets6 pellmire-common)
              unwanted=(libqt5 libgdk-pixbuf libglib) ;;
    pellmire-common) needed=(); unwanted=(lib)
                     check "$p: Architecture" all "$(dpkg-deb -f "$deb" Architecture)" ;;
    pellmire-qt6-image-plugin) needed=(libqt6core6 libqt6gui6); unwanted=(libqt6widgets libqt5 libpng libgdk-pixbuf) ;;
    pellmire-qt5-image-plugin) needed=(libqt5core5a libqt5gui5); unwanted=(libqt6 libpng libgdk-pixbuf) ;;
    pellmire-gdk-pixbuf) needed=(libgdk-pixbuf-2.0-0 libglib2.0-0 pellmire-common); unwanted=(libqt libpng) ;;
  esac
  for lib in "${needed[@]}"; do
    [[ ", $depends" == *", $lib "* || ", $depends," == *", $lib,"* ]] || { echo "FAIL: $p: $lib missing from Depends"; fail=1; }
  done
  for lib in "${unwanted[@]}"; do
    [[ ", $depends" != *", $lib"* ]] || { echo "FAIL: $p depends on $lib, which it does not use"; fail=1; }
  done
done
check "the packages hold what cmake --install puts under the prefix" "$expected_all" "$(grep -v '^$' <<<"$all" | sort)"

# Unpacked together: the converter uses the system's libpng and zlib, every program and plugin
# finds all its libraries on this system, and the manual pages are gzip'd pages man reads.
root="$tree/unpacked"
rm -rf "$root"
for deb in "$out"/*.deb; do dpkg-deb -x "$deb" "$root"; done
needed_libs="$(readelf -d "$root/usr/bin/pellmire-export" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')"
[[ "$needed_libs" == *libpng16.so.16* && "$needed_libs" == *libz.so.1* ]] && echo "ok: pellmire-export links $needed_libs" ||
  { echo "FAIL: pellmire-export is not linked with the system's libpng and zlib (NEEDED: $needed_libs)"; fail=1; }
while IFS= read -r elf; do
  if ldd "$elf" | grep -q 'not found'; then
    echo "FAIL: ${elf#"$root"} needs a library that is not found:"
    ldd "$elf" | grep 'not found'
    fail=1
  fi
done < <(find "$root" -type f \( -perm -u+x -o -name '*.so' \))
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name="$(basename "$page")"
  gzip -t "$page" || { echo "FAIL: $name is not a gzip file"; fail=1; continue; }
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || { echo "FAIL: man shows no page for $name"; fail=1; }
  fi
done
exit $fail
