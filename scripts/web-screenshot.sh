#!/usr/bin/env bash
# Copies the page's screenshot, which the browser test writes into the build folder, to
# docs/web.png (the README shows it). Runs the test first when the build has no screenshot.
#   scripts/web-screenshot.sh      BUILD_DIR  build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
shot="$build/tests/browser/web/web.png"
if [ ! -f "$shot" ]; then
  ctest --test-dir "$build" -R '^WebPageInChromium$' --output-on-failure
fi
cp "$shot" docs/web.png
echo "docs/web.png"
