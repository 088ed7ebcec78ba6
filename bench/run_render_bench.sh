#!/usr/bin/env bash
# Times the 3D view's frame on the large mesh against a trivial shader drawing the same
# vertices (bench/gui/render_bench.cpp), and checks the target: ours at most 1.5 times bare.
# With PLAYBACK=1 it then plays the example cube in the main window at 30 frames per second
# and prints the status bar's frame-rate readings (bench/gui/playback_rate.cpp; no target).
#
# Usage: bench/run_render_bench.sh [BUILD_FOLDER]   (default: build)
#   BENCH_DIR   where the generated mesh lives (default /tmp/bench); made when missing
#   FRAMES      frames per round and renderer (default 20)
#   ROUNDS      rounds; the best counts (default 5)
#   SIZE        view size WIDTHxHEIGHT (default 800x600)
#   PLAYBACK    1: also run the playback rate check; PLAY_SECONDS how long it plays (default 10)
# Exit status: 0 target met, 1 target missed, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build}
bench_dir=${BENCH_DIR:-/tmp/bench}
frames=${FRAMES:-20}
rounds=${ROUNDS:-5}
size=${SIZE:-800x600}
ratio_target=1.5

die() { echo "error: $*" >&2; exit 2; }

[ -x "$build/render_bench" ] || die "no render_bench in '$build' (build the project first, or pass the build folder)"
command -v xvfb-run >/dev/null || die "xvfb-run is missing (package 'xvfb')"
[[ "$frames" =~ ^[1-9][0-9]*$ && "$rounds" =~ ^[1-9][0-9]*$ ]] || die "FRAMES and ROUNDS must be positive whole numbers"
[[ "$size" =~ ^([1-9][0-9]*)x([1-9][0-9]*)$ ]] || die "SIZE must look like 800x600"
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}

if [ ! -s "$bench_dir/large.mqo" ]; then
  python3 "$here/gen_large_mesh.py" --out "$bench_dir" || die "generating the mesh failed"
fi

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"${xvfb[@]}" "$build/render_bench" "$bench_dir/large.mqo" "$frames" "$rounds" "$width" "$height" | tee "$out" \
  || die "render_bench failed"
ratio=$(awk '/ratio ours\/bare/ { print $3 }' "$out")
[ -n "$ratio" ] || die "render_bench printed no ratio"
status=0
if awk -v r="$ratio" -v t="$ratio_target" 'BEGIN { exit !(r <= t) }'; then
  echo "target ours <= $ratio_target x bare: met"
else
  echo "target ours <= $ratio_target x bare: MISSED"
  status=1
fi

if [ "${PLAYBACK:-0}" = 1 ]; then
  [ -x "$build/playback_rate" ] || die "no playback_rate in '$build'"
  echo
  "${xvfb[@]}" "$build/playback_rate" "$repo/examples/cube.mqo" "${PLAY_SECONDS:-10}" \
    || die "playback_rate failed"
fi
exit $status
