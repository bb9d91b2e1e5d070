#!/usr/bin/env bash
# CI's race step: the ThreadSanitizer build, and the tests that drive the background scene
# loader and the ad service's thread (the tsan test preset names them).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset tsan
