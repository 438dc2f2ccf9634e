#!/usr/bin/env bash
# Builds everything and runs every test with CTest. Installs missing Debian packages first.
#   BUILD_DIR        build folder (default: build)
#   PELLMIRE_SANITIZE  e.g. address,undefined for a sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMIRE_SANITIZE="${PELLMIRE_SANITIZE:-}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
