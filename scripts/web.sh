#!/usr/bin/env bash
# Builds the web page's site with emscripten into build-web/site (and the single-file build for
# file:// into build-web/site-single/index.html), installing what it needs first; or serves the site.
#   scripts/web.sh                  build
#   scripts/web.sh --serve [PORT]   build, then serve build-web/site on 127.0.0.1 only (default 8000)
#   WEB_BUILD_DIR                   build folder (default: build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
port=8000
case "${1:-}" in
  --serve) serve=1; port="${2:-8000}" ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--serve [PORT]]" >&2; exit 2 ;;
esac

build="${WEB_BUILD_DIR:-build-web}"
scripts/install-deps.sh web
# Debian's emscripten finds its own Node modules (acorn, ...) there, whatever node is first on PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Emscripten builds the libraries it has not cached yet into its cache, Debian's in
# /usr/share/emscripten/cache: a user who cannot write there gets a copy of it in their own.
system_cache=/usr/share/emscripten/cache
if [ -z "${EM_CACHE:-}" ] && [ -d "$system_cache" ] && [ ! -w "$system_cache" ]; then
  export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/pellmire-emscripten"
  [ -d "$EM_CACHE/sysroot" ] || { mkdir -p "$EM_CACHE" && cp -a "$system_cache/." "$EM_CACHE/"; }
fi
emcmake cmake -S . -B "$build" -G Ninja -DPELLMIRE_WEB=ON -DCMAKE_BUILD_TYPE=Release \
  -DPELLMIRE_WERROR="${PELLMIRE_WERROR:-OFF}" -DPELLMIRE_WEB_SOURCES="${PELLMIRE_WEB_SOURCES:-$PWD/build-web/third_party}" >/dev/null
cmake --build "$build" -j "${WEB_JOBS:-4}"

# The page's files as they are.
site="$build/site"
if [ -d web/page ]; then
  cp -a web/page/. "$site/"
  # fflate for the page's ZIP exports, pinned by web/npm/package-lock.json, and its licence.
  fflate=web/npm/node_modules/fflate
  if [ ! -f "$fflate/esm/browser.js" ]; then
    (cd web/npm && npm ci --no-audit --no-fund --silent)
  fi
  cp "$fflate/esm/browser.js" "$site/fflate.js"
  cp "$fflate/LICENSE" "$site/fflate-LICENSE.txt"
  # The page as one file for file://, beside the single-file module.
  node web/single_page.mjs "$site" "$build/site-single"
fi
echo "Built $site"

if [ "$serve" -eq 1 ]; then
  echo "Serving $site on http://127.0.0.1:$port/"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
