#!/usr/bin/env bash
# Runs the viewer headless under Xvfb with a sample open, stepped to a frame and with the palette
# window shown, and writes a PNG of its windows (the README shows docs/screenshot.png). With a
# zoom (and a pan) it writes the main window alone, the frame enlarged (and moved).
#   scripts/screenshot.sh [SAMPLE.spr] [OUT.png] [FRAME [ZOOM [PANX PANY]]]
#   scripts/screenshot.sh --docs   the pictures in docs/: 1x with the palette, 4x, a panned 7x
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshot
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pellmire-screenshot
shoot() {
  mkdir -p "$(dirname "$2")"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$build/viewer/pellmire-screenshot" "$@"
}
if [ "${1:-}" = --docs ]; then
  shoot samples/walker.spr docs/screenshot.png 3
  shoot samples/walker.spr docs/zoom-4x.png 3 4
  # 7x makes the 32 x 48 frame 224 x 336, taller than the display: moved up to show its feet.
  shoot samples/walker.spr docs/zoom-7x-panned.png 3 7 0 -200
  exit 0
fi
shoot "${1:-samples/walker.spr}" "${2:-docs/screenshot.png}" "${3:-3}" "${@:4}"
