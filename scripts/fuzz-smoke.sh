#!/usr/bin/env bash
# Fuzz smoke run: builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# leak checks), writes the seed corpus and runs every target for a bounded time. Fails on any crash,
# sanitizer report, leak, out-of-memory, or input that takes longer than one second.
#   FUZZ_BUILD_DIR  build folder (default: build-fuzz)
#   FUZZ_SECONDS    seconds per target (default: 25)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz
build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-25}"
targets=(spr_reader_fuzz spr_stream_fuzz spr_writers_fuzz spr_draw_fuzz spr_plugin_fuzz spr_pixbuf_fuzz spr_pack_fuzz)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DPELLMIRE_FUZZ=ON -DPELLMIRE_VIEWER=ON -DBUILD_TESTING=OFF -DPELLMIRE_WERROR="${PELLMIRE_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target make_seed_corpus "${targets[@]}"

work="$build/fuzz-smoke"
rm -rf "$work"
mkdir -p "$work/seeds" "$work/artifacts"
"$build/fuzz/make_seed_corpus" "$work/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in "${targets[@]}"; do
  echo "== $t: ${seconds}s"
  mkdir -p "$work/corpus-$t"
  # Inputs that once showed a fault (fuzz/regressions/TARGET/, named for the fault) run first.
  regressions=()
  [ -d "fuzz/regressions/$t" ] && regressions=("fuzz/regressions/$t")
  # The outer timeout only guards against a fuzzer that never gets going.
  if ! timeout $((seconds + 120)) "$build/fuzz/$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -max_len=8192 -dict=fuzz/spr.dict -print_final_stats=1 -artifact_prefix="$work/artifacts/$t-" \
      "$work/corpus-$t" "$work/seeds" "${regressions[@]}" >"$work/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$work/$t.log"
  fi
  grep -E '^stat::number_of_executed_units' "$work/$t.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz smoke run failed: ${failed[*]}; inputs kept in $work/artifacts:"
  ls -l "$work/artifacts"
  exit 1
fi
echo "fuzz smoke run passed"
