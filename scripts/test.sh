#!/usr/bin/env bash
# Builds everything and runs every test with CTest. Installs missing Debian packages first.
#   BUILD_DIR          build folder (default: build)
#   BUILD_TYPE         CMake build type (default: RelWithDebInfo)
#   PELLMIRE_SANITIZE  e.g. address,undefined for a sanitizer build
#   PELLMIRE_WERROR    ON to treat warnings as errors (CI)
#   PELLMIRE_BENCH     ON to build the benchmarks as well
#   PELLMIRE_WEB_TESTS OFF to leave out the web module's build and tests (default: on, but for a
#                      sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=(test)
[ "${PELLMIRE_BENCH:-OFF}" = ON ] && jobs+=(bench)
scripts/install-deps.sh "${jobs[@]}"
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DPELLMIRE_SANITIZE="${PELLMIRE_SANITIZE:-}" -DPELLMIRE_WERROR="${PELLMIRE_WERROR:-OFF}" \
  -DPELLMIRE_BENCH="${PELLMIRE_BENCH:-OFF}" ${PELLMIRE_WEB_TESTS:+-DPELLMIRE_WEB_TESTS="$PELLMIRE_WEB_TESTS"} >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
