#!/usr/bin/env bash
# Whole-process timings of pellmire-pack against Pillow only reading the same PNG files (see
# pack_bench.py). Builds Release programs first.
#   [BENCH_DIR=FOLDER] bench/pack_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPELLMIRE_VIEWER=OFF >/dev/null
cmake --build "$BUILD_DIR" --target pellmire-pack pellmire-export >/dev/null
# Debian's python3, which Debian's Pillow belongs to.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
exec "$PYTHON" bench/pack_bench.py "$BUILD_DIR/pack/pellmire-pack" "$BUILD_DIR/converter/pellmire-export" "${1:-7}"
