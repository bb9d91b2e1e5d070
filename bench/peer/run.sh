#!/usr/bin/env bash
# Lab's drawn frame (BM_LabFrame/30's gl_ms) against the peer engine's frame of the same scene,
# in one sitting: each round, at each size, the peer draws, then each Lab build in turn draws
# (exporting its frame) followed by the peer again, so every Lab run is compared with the mean
# of the peer runs just before and after it. Lab draws under SDL's offscreen driver, the peer
# under Xvfb; both on Mesa's llvmpipe. LP_NUM_THREADS, if set, reaches both.
#   bench/peer/run.sh [BUILD_DIR] [ROUNDS]
#   BENCH="lab_bench" (Lab programs in BUILD_DIR, several to compare builds), SIZES, OUT=folder
# Needs godot3 and xvfb-run (Debian packages; a measuring tool, not a build dependency).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build-ci}"
rounds="${2:-5}"
benches="${BENCH:-lab_bench}"
out="${OUT:-/tmp/lab_peer}"
sizes="${SIZES:-1280x720 1688x780}"
command -v godot3 >/dev/null || { echo "run.sh: godot3 is not installed (apt-get install godot3)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "run.sh: xvfb-run is not installed (apt-get install xvfb)" >&2; exit 1; }
for bench in $benches; do
    [ -x "$build/$bench" ] || { echo "run.sh: no $build/$bench" >&2; exit 1; }
done
mkdir -p "$out"

# peer SIZE SCENE: the peer's mean frame time of SCENE, in ms ("-" if it failed).
peer() {
    local result="$out/peer_result.txt"
    rm -f "$result"
    xvfb-run -a -s "-screen 0 ${1}x24" godot3 --audio-driver Dummy --path "$here" --resolution "$1" \
        scene="$2" out="$result" shot="$2/peer.png" >"$2/peer.log" 2>&1 || true
    sed -n 's/.*peer_ms=\([0-9.]*\).*/\1/p' "$result" 2>/dev/null | grep . || echo -
}

echo "load: $(uptime)"
echo "LP_NUM_THREADS=${LP_NUM_THREADS:-unset}"
printf '%-5s %-10s %-18s %9s %9s %9s %9s %7s\n' round size lab lab_gl_ms post_ms peer_ms peer_next ratio
for round in $(seq 1 "$rounds"); do
    for size in $sizes; do
        scene="$out/$size"
        mkdir -p "$scene"
        # The scene as the first build drew it last time; the first round exports it first.
        if [ ! -f "$scene/scene.txt" ]; then
            first="${benches%% *}"
            SDL_VIDEODRIVER=offscreen LAB_BENCH_SIZE="$size" LAB_BENCH_EXPORT="$scene" \
                "$build/$first" --benchmark_filter='BM_LabFrame/30/' >/dev/null 2>&1
        fi
        before=$(peer "$size" "$scene")
        for bench in $benches; do
            line=$(SDL_VIDEODRIVER=offscreen LAB_BENCH_SIZE="$size" LAB_BENCH_EXPORT="$scene/$bench" \
                "$build/$bench" --benchmark_filter='BM_LabFrame/30/' 2>/dev/null | grep 'BM_LabFrame/30/' || true)
            gl=$(sed -n 's/.*gl_ms=\([0-9.]*\).*/\1/p' <<<"$line")
            post=$(sed -n 's/.*post_ms=\([0-9.]*\).*/\1/p' <<<"$line")
            after=$(peer "$size" "$scene")
            ratio=$(awk -v a="$gl" -v b="$before" -v c="$after" 'BEGIN { if (b > 0 && c > 0) printf "%.2f", 2 * a / (b + c); else print "-" }')
            printf '%-5s %-10s %-18s %9s %9s %9s %9s %7s\n' "$round" "$size" "$bench" "${gl:--}" "${post:--}" "$before" "$after" "$ratio"
            before="$after"
        done
    done
done
echo "load: $(uptime)"
