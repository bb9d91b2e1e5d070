#!/usr/bin/env bash
# Sets up, builds and plays: a window where there is a display, otherwise the headless chapter
# played by the autoplay bot, with its time line. Extra arguments go to `lab`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset default >/dev/null
cmake --build --preset default
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/lab "$@"
else
  exec ./build/lab --headless --autoplay --trace "$@"
fi
