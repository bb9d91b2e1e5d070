#!/usr/bin/env bash
# CI's fuzz step: builds the fuzz targets and runs them all at once, each for LAB_FUZZ_SECONDS
# (60; 600 with LAB_TEST_LONG=1), under AddressSanitizer and UndefinedBehaviorSanitizer. Any
# crash, hang or leak fails the step; the input is saved under tests/fuzz/regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
long="${LAB_TEST_LONG:-0}"
seconds="${LAB_FUZZ_SECONDS:-$([ "$long" = 1 ] && echo 600 || echo 60)}"
targets=$(sed -n 's/^set(LAB_FUZZ_TARGETS \(.*\))/\1/p' tests/fuzz/CMakeLists.txt)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- --no-print-directory >/dev/null
logs=build-fuzz/logs
mkdir -p "$logs"
pids=()
for t in $targets; do
  LAB_FUZZ_BUILT=1 scripts/fuzz.sh "$t" "$seconds" >"$logs/$t.log" 2>&1 &
  pids+=("$!")
done
failed=0
i=0
for t in $targets; do
  status=0
  wait "${pids[$i]}" || status=$?
  i=$((i + 1))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log")
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "fuzz $t: FAILED after ${runs:-?} runs (exit $status); see $logs/$t.log"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|artifact_prefix)" "$logs/$t.log" | head -5 || true
  else
    echo "fuzz $t: ${runs:-?} runs in $seconds s, no crash, hang, leak or sanitizer report"
  fi
done
exit "$failed"
