#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs the whole test suite. Set VEMORA_TEST_RELEASE=1 to also run it on a plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DVEMORA_SANITIZE=ON -DVEMORA_BUILD_BENCH=OFF
if [ "${VEMORA_TEST_RELEASE:-0}" = 1 ]; then
  run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
