#!/usr/bin/env bash
# Installs the Debian packages one job needs, and only those that are missing: on a machine that
# has them all it returns at once without touching apt.
#   scripts/install-deps.sh JOB...   JOB: run (build and start the viewer), test (build and run
#                                    every test), bench, fuzz, screenshot, desktop (the
#                                    desktop tests' programs; part of test), browser (Chromium
#                                    and Node, and tests/browser's npm packages; part of test)
#                                    fresh-root (the packages on a fresh Debian 12 root; a step
#                                    of CI)
set -euo pipefail

job_packages() {
  case "$1" in
    run)  # a compiler, CMake, Qt 6 Widgets, libpng, zlib and libwebp; giflib and nlohmann's JSON
          # parser for pellmire-pack's GIF and atlas inputs; the viewer's font where Trebuchet MS is
          # missing (Nimbus Sans: DejaVu Sans is too wide for the " Export " caption)
      echo build-essential cmake ninja-build pkg-config qt6-base-dev libgl1-mesa-dev libpng-dev zlib1g-dev libwebp-dev
      echo libgif-dev nlohmann-json3-dev
      echo fonts-urw-base35 fonts-dejavu-core ;;
    test)  # GoogleTest for the pure code; giflib, an independent GIF decoder, reads files back;
           # the viewer under a virtual X server, driven by real key events and grabbed by ImageMagick
      job_packages run
      job_packages desktop
      job_packages browser
      echo libgtest-dev libgif-dev
      # the compact and WebP forms read by ImageMagick, Pillow and libwebp's own tools
      echo webp
      # the converter's PNG files read back by Pillow; its per-file run under GNU parallel;
      # gifsicle's optimized animations as pellmire-pack's composite GIF inputs
      echo python3-pil parallel gifsicle
      echo man-db groff-base  # the manual pages checked as man and groff read them
      echo xvfb xauth xdotool imagemagick
      # a real window manager, so that the viewer's window is resized, maximised and made full screen
      echo openbox x11-utils ;;
    desktop)  # the desktop integration and the programs that test it: the Qt 5 build of the image
      # plugin, PyQt 5 and 6 and the qimgv image viewer (under a virtual X server, screenshots by
      # xwd and ImageMagick), the gdk-pixbuf loader read by GdkPixbuf from Python and shown by
      # Eye of GNOME, the MIME database and desktop entry tools, the .deb build and lintian, and
      # GNOME's thumbnail factory
      job_packages run
      echo qtbase5-dev python3 python3-pyqt5 python3-pyqt6 qimgv xvfb xauth x11-apps imagemagick
      echo libgdk-pixbuf-2.0-dev gir1.2-gdkpixbuf-2.0 eog
      echo shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin desktop-file-utils dpkg-dev file lintian
      echo python3-gi gir1.2-gnomedesktop-3.0 bubblewrap ;;
    fresh-root)  # the packages installed on a fresh Debian 12 root (tests/desktop/fresh_root_test.sh)
      echo debootstrap dpkg-dev ;;
    bench)  # Google Benchmark; giflib is the encoder's peer
      job_packages run
      echo libbenchmark-dev libgif-dev
      # bench/converter_bench.sh: ImageMagick and Pillow as the converter's peers; gifsicle and
      # img2webp (webp) for the compact and WebP forms
      echo imagemagick python3-pil gifsicle webp ;;
    browser)  # headless Chromium driven from Node by Playwright (tests/browser); Debian's npm
      # where no npm came with Node
      echo chromium nodejs
      command -v npm >/dev/null || echo npm ;;
    fuzz)  # libFuzzer and the sanitizers' runtime come with clang
      job_packages run
      echo clang libclang-rt-dev libgif-dev libgdk-pixbuf-2.0-dev ;;
    screenshot)  # the viewer under a virtual X server
      job_packages run
      echo xvfb xauth ;;
    *) echo "install-deps.sh: unknown job '$1' (run, test, bench, fuzz, screenshot, desktop, browser, fresh-root)" >&2; return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- test
packages=()
for job in "$@"; do
  list=$(job_packages "$job") || exit 2
  read -r -a more <<<"$(echo $list)"
  packages+=("${more[@]}")
done

# tests/browser's npm packages, pinned by its package-lock.json, with no browser download.
npm_packages() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
  [ -d "$dir/node_modules/playwright-core" ] && return 0
  command -v npm >/dev/null || return 0
  echo "Installing tests/browser's npm packages"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
}
wants_npm=0
for job in "$@"; do case "$job" in test|browser) wants_npm=1 ;; esac; done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$wants_npm" -eq 0 ] || npm_packages
  exit 0
fi
# Each package once, in the order first named.
read -r -a missing <<<"$(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++' | tr '\n' ' ')"

echo "Installing missing Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ "$wants_npm" -eq 0 ] || npm_packages
