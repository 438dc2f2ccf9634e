#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that are
# missing: on a machine that has them all it returns at once without touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev          # the viewer (Qt 6 Widgets)
  libgtest-dev libgmock-dev             # unit tests of the pure code
  libgif-dev giflib-tools               # independent GIF decoder in tests, peer in benchmarks
  libbenchmark-dev                      # bench/
  clang libclang-rt-14-dev              # fuzzing and sanitizer builds
  xvfb xauth imagemagick python3-pil    # screenshots and reading exported files back
  fonts-dejavu-core
  # desktop integration: the Qt 5 build of the image plugin, the programs that test it (PyQt 5
  # and 6, the qimgv image viewer), the MIME database and desktop entry tools, the .deb build
  qtbase5-dev python3-pyqt5 python3-pyqt6 qimgv x11-apps
  shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin desktop-file-utils
  dpkg-dev file fakeroot
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
