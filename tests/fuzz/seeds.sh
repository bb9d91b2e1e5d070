#!/usr/bin/env bash
# Prints the seed files of a fuzz target, one a line: the game's own content and the test
# fixtures of that kind, and the few seeds kept here. Usage: seeds.sh TARGET BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
target="$1"
build="${2:-$root/build-ci}"
case "$target" in
  scene)        find "$root/content" "$root/tests/fixtures" -name '*.scene.json' -o -name '*.templates.json' ;;
  input_script) find "$root/tests/fuzz/seeds/input_script" -type f ;;
  deployment)   echo "$root/config/deployment.json"; find "$root/tests/fuzz/seeds/deployment" -type f ;;
  animation)    find "$root/content/animations" "$root/tests/fixtures" -path '*animations*' -name '*.json' ;;
  wav)          find "$root/tests/fixtures" "$build/generated/sounds" -name '*.wav' -size -200k 2>/dev/null ;;
  route)        find "$root/content/autoplay" -name '*.json' ;;
  content_name) find "$root/tests/fuzz/seeds/content_name" -type f ;;
  *) echo "seeds.sh: unknown fuzz target \"$target\"" >&2; exit 64 ;;
esac | sort
