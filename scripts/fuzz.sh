#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS (targets: tests/fuzz/).
# Builds the fuzz preset (clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer),
# seeds the corpus from the game's content and the test fixtures, and saves every input that
# crashes, hangs or leaks under tests/fuzz/regressions/TARGET/, where the normal test run
# replays it. The corpus grown on the way stays in build-fuzz/corpus/TARGET for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]   (TARGET: $(sed -n 's/^set(LAB_FUZZ_TARGETS \(.*\))/\1/p' tests/fuzz/CMakeLists.txt))" >&2
  exit 64
fi
target="$1"
seconds="${2:-60}"
if [ "${LAB_FUZZ_BUILT:-0}" != 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target "fuzz_$target" -- --no-print-directory >/dev/null
fi
corpus="build-fuzz/corpus/$target"
seeds="build-fuzz/seeds/$target"
regressions="tests/fuzz/regressions/$target"
mkdir -p "$corpus" "$regressions"
rm -rf "$seeds" && mkdir -p "$seeds"
while read -r file; do
  cp "$file" "$seeds/$(printf '%s' "$file" | md5sum | cut -c1-8)-$(basename "$file")"
done < <(tests/fuzz/seeds.sh "$target" build-fuzz)
# Big content files are cut to this for mutation; the small fixtures are where the fuzzer works.
max_len=65536
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "build-fuzz/tests/fuzz/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len="$max_len" -artifact_prefix="$regressions/" -print_final_stats=1 \
  -close_fd_mask=3 ${LAB_FUZZ_FLAGS:-}
