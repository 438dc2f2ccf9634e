#!/usr/bin/env bash
# Runs the viewer headless under Xvfb with a sample open, stepped to a frame and with the palette
# window shown, and writes a PNG of its windows (the README shows docs/screenshot.png).
#   scripts/screenshot.sh [SAMPLE.spr] [OUT.png] [FRAME]
#   BUILD_DIR  build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshot
build="${BUILD_DIR:-build}"
sample="${1:-samples/walker.spr}"
out="${2:-docs/screenshot.png}"
frame="${3:-3}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pellmire-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$build/viewer/pellmire-screenshot" "$sample" "$out" "$frame"
