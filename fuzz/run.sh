#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a fixed time on a corpus seeded from tests/data. A crash, a sanitizer report,
# a leak, a hang or an input using too much memory fails the run; the input is left in
# build/fuzz/findings. Usage: fuzz/run.sh [seconds per target (60)] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: fuzz targets not run"
  exit 0
fi
dir=build/fuzz
jobs=${VEMORA_FUZZ_BUILD_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DVEMORA_SANITIZE=ON -DVEMORA_BUILD_FUZZ=ON -DVEMORA_BUILD_TESTS=OFF -DVEMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_xml fuzz_template fuzz_propdata fuzz_prepared fuzz_picture
                                      fuzz_script_pascal fuzz_script_cpp fuzz_script_basic fuzz_script_jscript
                                      fuzz_export fuzz_template_pdf fuzz_script_bindings)

# Seeds: the test data each reader is meant for, one "prefix file" pair a line. The prefix is
# "-" or the bytes put before the file's own (option bytes, a language), as xHH groups.
plain() { sed 's/^/- /'; }
seed() {
  case $1 in
    fuzz_xml | fuzz_template) find tests/data -name '*.xml' | plain ;;
    fuzz_prepared) find tests/data -name '*.za3' | plain ;;
    fuzz_propdata) find tests/data -name '*.xml' | plain ;;
    fuzz_picture) find tests/data/views -name 'pic.*' | plain ;;
    fuzz_script_pascal) find tests/data/script/pascal -type f | plain ;;
    fuzz_script_cpp) find tests/data/script/cpp -type f | plain ;;
    fuzz_script_jscript) find tests/data/script/jscript -type f | plain ;;
    fuzz_script_basic) find fuzz/seeds/basic -type f | plain ;;
    # Every prepared report once per filter (the first option byte), settings off.
    fuzz_export)
      for f in $(find tests/data fuzz/seeds/export -name '*.za3'); do
        for k in 0 1 2 3 4 5; do echo "x0${k}x00x00x00 $f"; done
      done ;;
    fuzz_template_pdf) find tests/data samples fuzz/seeds/template_pdf -name '*.xml' | plain ;;
    # The first byte names the language.
    fuzz_script_bindings)
      find tests/data/script/pascal fuzz/seeds/bindings -type f | sed 's/^/x00 /'
      find tests/data/script/cpp -type f | sed 's/^/x01 /'
      find fuzz/seeds/basic -type f | sed 's/^/x02 /'
      find tests/data/script/jscript -type f | sed 's/^/x03 /' ;;
  esac
}
dict() {
  case $1 in
    fuzz_script_bindings)
      cat fuzz/script.dict fuzz/bindings.dict >"$dir/bindings.dict"
      echo "$dir/bindings.dict" ;;
    fuzz_script_*) echo fuzz/script.dict ;;
    *) echo fuzz/template.dict ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Each target is one process; they run side by side, half as many at a time as there are cores,
# and report in the order named once all have ended.
run_target() {
  local t=$1
  local corpus=$dir/corpus/$t
  local findings=$dir/findings/$t
  mkdir -p "$corpus" "$findings"
  seed "$t" | while read -r prefix f; do
    if [ "$prefix" = - ]; then
      cp -n "$f" "$corpus/" 2>/dev/null || true
    else
      out="$corpus/$prefix-$(basename "$f")"
      [ -e "$out" ] || { printf "${prefix//x/\\x}"; cat "$f"; } >"$out"
    fi
  done
  {
    echo "== $t: ${seconds}s"
    # A fixed seed makes every run try the same inputs in the same order, so CI fails on a
    # regression, not on the luck of the draw; fuzz/run.sh with VEMORA_FUZZ_SEED=0 draws anew.
    if ! "$dir/fuzz/$t" -seed="${VEMORA_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
        -dict="$(dict "$t")" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" 2>"$dir/$t.log"; then
      echo "$t failed: see $dir/$t.log and $findings"
      tail -40 "$dir/$t.log"
      touch "$dir/$t.failed"
    fi
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$dir/$t.log" | tail -2 || true
  } >"$dir/$t.summary"
}

parallel=${VEMORA_FUZZ_PARALLEL:-$(( $(nproc) / 2 ))}
[ "$parallel" -ge 1 ] || parallel=1
for t in "${targets[@]}"; do rm -f "$dir/$t.failed" "$dir/$t.summary"; done
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait
failed=0
for t in "${targets[@]}"; do
  cat "$dir/$t.summary" 2>/dev/null || { echo "$t: no result"; failed=1; }
  [ ! -e "$dir/$t.failed" ] || failed=1
done
exit $failed
