#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: once with warnings
# as errors, once with AddressSanitizer and UndefinedBehaviorSanitizer; then the race tests under
# ThreadSanitizer and the fuzz targets.
# LAB_TEST_LONG=1 runs the long modes (longer fuzzing, more generated content, events, restarts).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset ci
cmake --workflow --preset asan
scripts/test_tsan.sh
scripts/test_fuzz.sh
tests/web/run.sh # the web build, played by touch in headless Chromium (docs/web.md)
