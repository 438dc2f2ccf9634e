#!/usr/bin/env bash
# Installs the Debian packages one job needs, and only those that are missing: on a machine that
# has them all it returns at once without touching apt.
#   scripts/install-deps.sh JOB...   JOB: run (build and start the viewer), test (build and run
#                                    every test), bench, fuzz, screenshot, desktop (the
#                                    desktop tests' programs; part of test)
set -euo pipefail

job_packages() {
  case "$1" in
    run)  # a compiler, CMake, Qt 6 Widgets, libpng and zlib; giflib and nlohmann's JSON parser for
          # pellmire-pack's GIF and atlas inputs; the viewer's font where Trebuchet MS is missing
          # (Nimbus Sans: DejaVu Sans is too wide for the " Export " caption)
      echo build-essential cmake ninja-build pkg-config qt6-base-dev libgl1-mesa-dev libpng-dev zlib1g-dev
      echo libgif-dev nlohmann-json3-dev
      echo fonts-urw-base35 fonts-dejavu-core ;;
    test)  # GoogleTest for the pure code; giflib, an independent GIF decoder, reads files back;
           # the viewer under a virtual X server, driven by real key events and grabbed by ImageMagick
      job_packages run
      job_packages desktop
      echo libgtest-dev libgif-dev
      # the converter's PNG files read back by Pillow; its per-file run under GNU parallel;
      # gifsicle's optimized animations as pellmire-pack's composite GIF inputs
      echo python3-pil parallel gifsicle
      echo man-db groff-base  # the manual pages checked as man and groff read them
      echo xvfb xauth xdotool imagemagick ;;
    desktop)  # the desktop integration and the programs that test it: the Qt 5 build of the image
      # plugin, PyQt 5 and 6 and the qimgv image viewer (under a virtual X server, screenshots by
      # xwd and ImageMagick), the MIME database and desktop entry tools, the .deb build, and
      # GNOME's thumbnail factory
      job_packages run
      echo qtbase5-dev python3 python3-pyqt5 python3-pyqt6 qimgv xvfb xauth x11-apps imagemagick
      echo shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin desktop-file-utils dpkg-dev file
      echo python3-gi gir1.2-gnomedesktop-3.0 bubblewrap ;;
    bench)  # Google Benchmark; giflib is the encoder's peer
      job_packages run
      echo libbenchmark-dev libgif-dev
      # bench/converter_bench.sh: ImageMagick and Pillow as the converter's peers
      echo imagemagick python3-pil ;;
    fuzz)  # libFuzzer and the sanitizers' runtime come with clang
      job_packages run
      echo clang libclang-rt-dev libgif-dev ;;
    screenshot)  # the viewer under a virtual X server
      job_packages run
      echo xvfb xauth ;;
    *) echo "install-deps.sh: unknown job '$1' (run, test, bench, fuzz, screenshot, desktop)" >&2; return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- test
packages=()
for job in "$@"; do
  list=$(job_packages "$job") || exit 2
  read -r -a more <<<"$(echo $list)"
  packages+=("${more[@]}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Each package once, in the order first named.
read -r -a missing <<<"$(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++' | tr '\n' ' ')"

echo "Installing missing Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
