#!/usr/bin/env bash
# The normal test run's replay of a fuzz target: its seeds and its saved crashes.
# Usage: replay.sh REPLAY_PROGRAM TARGET BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t seeds < <("$here/seeds.sh" "$2" "$3")
exec "$1" "$here/regressions/$2" "${seeds[@]}"
