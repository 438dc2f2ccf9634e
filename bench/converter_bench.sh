#!/usr/bin/env bash
# Whole-process benchmarks of pellmire-export against one process per file, -j 1, ImageMagick
# and Pillow (see converter_bench.py). Builds a Release converter first.
#   [BENCH_DIR=FOLDER] [BENCH_MEMORY=FOLDER] [BENCH_BASELINE=EXE] [BENCH_ONLY=GROUP,...] bench/converter_bench.sh [ROUNDS]
# Files under FOLDER (default the temp folder), the disk group's memory side under BENCH_MEMORY
# (default /dev/shm), replacing timed against BENCH_BASELINE (an older pellmire-export) when given;
# BENCH_ONLY: files, disk, threads, big, floor, peers, png (default all).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPELLMIRE_VIEWER=OFF >/dev/null
cmake --build "$BUILD_DIR" --target pellmire-export >/dev/null
# Debian's python3, which Debian's Pillow belongs to.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
exec "$PYTHON" bench/converter_bench.py "$BUILD_DIR/converter/pellmire-export" "${1:-5}"
