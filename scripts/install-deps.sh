#!/usr/bin/env bash
# Installs the Debian packages one job needs, and only those that are missing: on a machine that
# has them all it returns at once without touching apt.
#   scripts/install-deps.sh JOB...   JOB: run (build and start the viewer), test (build and run
#                                    every test), bench, fuzz, screenshot
set -euo pipefail

job_packages() {
  case "$1" in
    run)  # a compiler, CMake, and Qt 6 Widgets; the viewer's fallback font
      echo build-essential cmake ninja-build pkg-config qt6-base-dev libgl1-mesa-dev libpng-dev fonts-dejavu-core ;;
    test)  # GoogleTest for the pure code; giflib, an independent GIF decoder, reads files back;
           # the viewer under a virtual X server, driven by real key events and grabbed by ImageMagick
      job_packages run
      echo libgtest-dev libgif-dev
      echo xvfb xauth xdotool imagemagick ;;
    bench)  # Google Benchmark; giflib is the encoder's peer
      job_packages run
      echo libbenchmark-dev libgif-dev ;;
    fuzz)  # libFuzzer and the sanitizers' runtime come with clang
      job_packages run
      echo clang libclang-rt-dev libgif-dev ;;
    screenshot)  # the viewer under a virtual X server; Nimbus Sans, the font the pictures in docs/ show
      job_packages run
      echo xvfb xauth fonts-urw-base35 ;;
    *) echo "install-deps.sh: unknown job '$1' (run, test, bench, fuzz, screenshot)" >&2; return 1 ;;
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
