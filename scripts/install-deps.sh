#!/usr/bin/env bash
# Installs the Debian packages one job needs, and only those that are missing: on a machine that
# has them all it returns at once without touching apt.
#   scripts/install-deps.sh JOB...   JOB: run (build and start the viewer), test (build and run
#                                    every test), bench, fuzz, screenshot, desktop (the
#                                    desktop tests' programs; part of test), browser (Chromium
#                                    and Node, and tests/browser's npm packages; part of test),
#                                    web (emscripten, and the sources of libpng, zlib and libwebp
#                                    in build-web/third_party for the WebAssembly build; part of
#                                    test)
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
      job_packages web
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
    web)  # the WebAssembly build (scripts/web.sh): Debian's emscripten, Node to run its tests,
      # dpkg-dev's dpkg-source to unpack the libraries' Debian sources
      echo emscripten nodejs dpkg-dev
      command -v npm >/dev/null || echo npm ;;  # the page's fflate (web/npm)
    fuzz)  # libFuzzer and the sanitizers' runtime come with clang
      job_packages run
      echo clang libclang-rt-dev libgif-dev libgdk-pixbuf-2.0-dev ;;
    screenshot)  # the viewer under a virtual X server
      job_packages run
      echo xvfb xauth ;;
    *) echo "install-deps.sh: unknown job '$1' (run, test, bench, fuzz, screenshot, desktop, browser, web, fresh-root)" >&2; return 1 ;;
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

# The web build compiles libpng, zlib and libwebp from Debian's own source packages (emscripten's
# ports would be downloaded from elsewhere), each at the version the native build links, so that
# both make the same bytes. They are unpacked once into PELLMIRE_WEB_SOURCES (default
# build-web/third_party); apt-get source needs a deb-src entry, added beside the system's own.
web_sources() {
  local root dir
  root="$(cd "$(dirname "$0")/.." && pwd)"
  dir="${PELLMIRE_WEB_SOURCES:-$root/build-web/third_party}"
  local -A want=([libpng1.6]=libpng-dev [zlib]=zlib1g-dev [libwebp]=libwebp-dev)
  local todo=() source version
  for source in "${!want[@]}"; do
    [ -f "$dir/$source.stamp" ] || todo+=("$source")
  done
  [ ${#todo[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local list=/etc/apt/sources.list.d/pellmire-deb-src.sources
  # Debian's source records, unless apt has them already.
  if ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:'; then
    if [ ! -f "$list" ]; then
      echo "Adding Debian's source packages to apt ($list)"
      $sudo tee "$list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    fi
    $sudo apt-get update -qq
  fi
  mkdir -p "$dir"
  for source in "${todo[@]}"; do
    version=$(dpkg-query -W -f='${Version}' "${want[$source]}" 2>/dev/null || true)
    echo "Fetching Debian's $source source into $dir"
    rm -rf "${dir:?}/$source"
    mkdir -p "$dir/$source.tmp"
    # The installed version first; the current one when the mirror has moved on.
    if ! (cd "$dir/$source.tmp" && apt-get source -qq ${version:+"$source=$version"} >/dev/null 2>&1) &&
       ! (cd "$dir/$source.tmp" && apt-get source -qq "$source" >/dev/null); then
      $sudo apt-get update -qq
      (cd "$dir/$source.tmp" && apt-get source -qq "$source" >/dev/null)
    fi
    # The unpacked tree, under a name without its version.
    mv "$(find "$dir/$source.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$dir/$source"
    rm -rf "$dir/$source.tmp"
    (cd "$dir/$source" && dpkg-parsechangelog -S Version) >"$dir/$source.stamp"
  done
}
wants_web=0
for job in "$@"; do case "$job" in test|web) wants_web=1 ;; esac; done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$wants_npm" -eq 0 ] || npm_packages
  [ "$wants_web" -eq 0 ] || web_sources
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
[ "$wants_web" -eq 0 ] || web_sources
