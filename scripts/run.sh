#!/usr/bin/env bash
# Builds the viewer and starts it. Installs missing Debian packages first.
# The viewer needs a display; without one (and no QT_QPA_PLATFORM chosen) this says how to run
# it under a virtual X server rather than building it for Qt to abort at start.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); without one, run: xvfb-run -a scripts/run.sh (Debian package xvfb)" >&2
  exit 1
fi
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pellmire
exec build/viewer/pellmire "$@"
