#!/usr/bin/env bash
# Installs the Debian packages on a fresh Debian 12 root and removes them again, as apt does on a
# user's machine: every package installs with the dependencies apt fetches for it; the programs
# run; Debian's triggers register the MIME type and the gdk-pixbuf loader, and gdk-pixbuf's own
# thumbnailer reads an SPR file through the installed loader; then every package is purged and
# nothing of it is left, the MIME type and the loader unregistered.
#   fresh_root_test.sh PACKAGES_DIR CACHE_DIR [SAMPLE.spr]
# The root is made by debootstrap (minbase, from DEBIAN_MIRROR, default http://deb.debian.org/debian)
# once, and kept as CACHE_DIR/bookworm-minbase.tar with the packages apt downloads in
# CACHE_DIR/archives, so a second run fetches only the package lists. Needs root, debootstrap and
# the network to the mirror; exits 77 (skipped) without them.
set -euo pipefail
packages_dir="$(realpath "$1")"
cache="$2"
sample="${3:-$(dirname "$0")/../../samples/walker.spr}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root (chroot, mounts)"; exit 77; }
for tool in debootstrap unshare chroot; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
debs=("$packages_dir"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no packages in $packages_dir"; exit 1; }
mkdir -p "$cache/archives/partial"
cache="$(realpath "$cache")"
tarball="$cache/bookworm-minbase.tar"
if [ ! -f "$tarball" ]; then
  if ! timeout 20 bash -c "exec 3<>/dev/tcp/$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")/80" 2>/dev/null; then
    echo "skipped: the mirror $mirror cannot be reached"
    exit 77
  fi
  made="$(mktemp -d)"
  chmod 755 "$made"
  echo "making a Debian 12 root with debootstrap (once; kept as $tarball)"
  debootstrap --variant=minbase --cache-dir="$cache/archives" bookworm "$made" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log"; rm -rf "$made"; echo "FAIL: debootstrap"; exit 1; }
  tar --numeric-owner -C "$made" -cf "$tarball.new" . && mv "$tarball.new" "$tarball"
  rm -rf "$made"
fi

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
tar --numeric-owner -C "$root" -xf "$tarball"
chmod 755 "$root"  # apt's own user reads below it
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
cp "$sample" "$root/tmp/sample.spr"
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done

# In a mount namespace of its own, so the mounts go when it ends, whatever happens.
unshare --mount --propagation private bash -s "$root" "$cache" "$mirror" "${names[@]}" <<'INSIDE'
set -euo pipefail
root="$1" cache="$2" mirror="$3"
shift 3
names=("$@")
mount -t proc proc "$root/proc"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
fail=0
check() {  # check WHAT COMMAND...
  if "${@:2}" >/dev/null; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}

in_root apt-get update -qq
# gdk-pixbuf's thumbnailer is the GTK client that reads the file through the installed loader.
if ! in_root apt-get install -y -qq --no-install-recommends $(cd "$root" && ls tmp/debs/*.deb | sed 's|^|/|') libgdk-pixbuf2.0-bin >"$root/tmp/install.log" 2>&1; then
  tail -n 30 "$root/tmp/install.log"
  echo "FAIL: the packages do not install"
  exit 1
fi
for p in "${names[@]}"; do
  check "$p installed" in_root dpkg-query -W -f='${Status}\n' "$p"
done
check "pellmire-export reads the sample" in_root pellmire-export --info /tmp/sample.spr
check "pellmire-export makes its thumbnail" in_root pellmire-export --thumbnail 64 /tmp/sample.spr /tmp/thumb.png
check "pellmire starts (--version)" in_root pellmire --version
missing="$(in_root sh -c 'for f in $(dpkg -L '"${names[*]}"'); do [ -f "$f" ] && case "$f" in *.so|*/bin/*) ldd "$f" | grep "not found";; esac; done' || true)"
check "every program and plugin finds its libraries" test -z "$missing"
check "the MIME type is registered" test -f "$root/usr/share/mime/image/x-spr.xml"
cache_file="$(in_root sh -c 'ls /usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders.cache')"
if [[ " ${names[*]} " == *" pellmire-gdk-pixbuf "* ]]; then
  check "the gdk-pixbuf loaders cache names the loader" grep -q libpixbufloader-spr.so "$root$cache_file"
  check "gdk-pixbuf's thumbnailer reads the sample through it" in_root gdk-pixbuf-thumbnailer -s 64 /tmp/sample.spr /tmp/pixbuf.png
  check "  and writes a PNG" sh -c "head -c 8 '$root/tmp/pixbuf.png' | grep -q PNG"
fi

if ! in_root apt-get purge -y -qq "${names[@]}" >"$root/tmp/purge.log" 2>&1; then
  tail -n 30 "$root/tmp/purge.log"
  echo "FAIL: the packages do not purge"
  exit 1
fi
for p in "${names[@]}"; do
  check "$p gone" sh -c "! chroot '$root' dpkg-query -W -f='\${Status}' '$p' 2>/dev/null | grep -q installed"
done
left="$(cd "$root" && ls -d usr/bin/pellmire* usr/share/doc/pellmire* usr/share/mime/packages/pellmire.xml \
  usr/lib/*/qt*/plugins/imageformats/libpellmire_spr.so usr/lib/*/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-spr.so 2>/dev/null || true)"
check "no file of the packages is left" test -z "$left"
[ -z "$left" ] || echo "$left"
check "the MIME type is unregistered" test ! -e "$root/usr/share/mime/image/x-spr.xml"
check "the loader is out of gdk-pixbuf's cache" sh -c "! grep -q libpixbufloader-spr.so '$root$cache_file'"
exit $fail
INSIDE
