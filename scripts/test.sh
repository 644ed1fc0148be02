#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: with
# AddressSanitizer and UndefinedBehaviorSanitizer, and as a plain optimised build.
# VEMORA_TEST_PLAIN=0 skips the second run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
# The printing test prints through a CUPS queue to PDF; it skips itself when none can start.
scripts/start-cups.sh || echo "CUPS is not available: the printing test will be skipped"

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DVEMORA_SANITIZE=ON -DVEMORA_BUILD_BENCH=OFF
if [ "${VEMORA_TEST_PLAIN:-1}" = 1 ]; then
  run_suite build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMORA_BUILD_BENCH=OFF
fi
# The readers and the script engine under mutated input: about a minute per fuzz target.
# VEMORA_FUZZ_SECONDS=0 skips them.
if [ "${VEMORA_FUZZ_SECONDS:-60}" != 0 ]; then
  fuzz/run.sh "${VEMORA_FUZZ_SECONDS:-60}"
fi
