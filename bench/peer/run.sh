#!/usr/bin/env bash
# Lab's drawn frame (BM_LabFrame/30's gl_ms) against the peer engine's frame of the same scene,
# interleaved: each round draws Lab, exports its frame, then the peer draws that frame, at
# each size. Lab draws under SDL's offscreen driver, the peer under Xvfb; both on Mesa's
# llvmpipe. LP_NUM_THREADS, if set, reaches both.
#   bench/peer/run.sh [BUILD_DIR] [ROUNDS]     (needs godot3 and xvfb-run; OUT=folder for files)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build-ci}"
bench="${BENCH:-lab_bench}"
rounds="${2:-5}"
out="${OUT:-/tmp/lab_peer}"
sizes="${SIZES:-1280x720 1688x780}"
command -v godot3 >/dev/null || { echo "run.sh: godot3 is not installed (apt-get install godot3)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "run.sh: xvfb-run is not installed (apt-get install xvfb)" >&2; exit 1; }
[ -x "$build/$bench" ] || { echo "run.sh: no $build/$bench" >&2; exit 1; }
mkdir -p "$out"
echo "load: $(uptime)"
echo "LP_NUM_THREADS=${LP_NUM_THREADS:-unset}"
printf '%-5s %-10s %9s %9s %9s %9s %7s\n' round size lab_gl_ms post_ms peer_ms empty_ms ratio
for round in $(seq 1 "$rounds"); do
    for size in $sizes; do
        scene="$out/$size"
        line=$(SDL_VIDEODRIVER=offscreen LAB_BENCH_SIZE="$size" LAB_BENCH_EXPORT="$scene" \
            "$build/$bench" --benchmark_filter='BM_LabFrame/30/' 2>/dev/null | grep 'BM_LabFrame/30/')
        gl=$(sed -n 's/.*gl_ms=\([0-9.]*\).*/\1/p' <<<"$line")
        post=$(sed -n 's/.*post_ms=\([0-9.]*\).*/\1/p' <<<"$line")
        xvfb-run -a -s "-screen 0 ${size}x24" godot3 --audio-driver Dummy --path "$here" \
            --resolution "$size" scene="$scene" out="$scene/peer.txt" shot="$scene/peer.png" >"$scene/peer.log" 2>&1 || true
        peer=$(sed -n 's/.*peer_ms=\([0-9.]*\).*/\1/p' "$scene/peer.txt" 2>/dev/null || true)
        empty=$(sed -n 's/.*empty_ms=\([0-9.]*\).*/\1/p' "$scene/peer.txt" 2>/dev/null || true)
        ratio=$(awk -v a="$gl" -v b="$peer" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
        printf '%-5s %-10s %9s %9s %9s %9s %7s\n' "$round" "$size" "${gl:--}" "${post:--}" "${peer:--}" "${empty:--}" "$ratio"
        rm -f "$scene/peer.txt"
    done
done
echo "load: $(uptime)"
