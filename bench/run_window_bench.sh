#!/usr/bin/env bash
# Time from the start of the program to its first painted window and to the first picture with
# the model, with a large model named on the command line (bench/gui/window_first.cpp); then the
# same model read by File > Open into the shown window (bench/gui/open_answer.cpp): the time to
# the first answered click and the longest stall of the window while it reads; then Save As of
# the read model to a .glb (bench/gui/export_answer.cpp): the time to the first answered click
# and the longest stall of the window from choosing the export until it is written. On a virtual
# X server.
#
# Usage: bench/run_window_bench.sh [BUILD_FOLDER]
#   BENCH_DIR   folder of the generated model (default /tmp/bench-window)
#   TRIANGLES   the model's size (default 10000000; generating it takes minutes and ~1 GB)
#   RUNS        runs, each printed (default 2)
# Exit status: 0 measured, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build}
bench_dir=${BENCH_DIR:-/tmp/bench-window}
triangles=${TRIANGLES:-10000000}
runs=${RUNS:-2}

die() { echo "error: $*" >&2; exit 2; }
[ -x "$build/window_first" ] || die "no window_first in '$build' (build the target window_first)"
[ -x "$build/open_answer" ] || die "no open_answer in '$build' (build the target open_answer)"
[ -x "$build/export_answer" ] || die "no export_answer in '$build' (build the target export_answer)"
command -v xvfb-run >/dev/null || die "xvfb-run is missing (package 'xvfb')"
command -v xdotool >/dev/null || die "xdotool is missing (package 'xdotool')"
if [ ! -s "$bench_dir/large.mqo" ]; then
  python3 "$here/gen_large_mesh.py" --out "$bench_dir" --triangles "$triangles" || die "generating the model failed"
fi
echo "model: $bench_dir/large.mqo ($(stat -c %s "$bench_dir/large.mqo") bytes)"
for ((i = 1; i <= runs; i++)); do
  echo "run $i:"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/window_first" "$bench_dir/large.mqo" 2>/dev/null |
    sed 's/^/  /' || die "window_first failed"
done
for ((i = 1; i <= runs; i++)); do
  echo "File > Open, run $i:"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/open_answer" "$bench_dir/large.mqo" 2>/dev/null |
    sed 's/^/  /' || die "open_answer failed"
done
for ((i = 1; i <= runs; i++)); do
  echo "Save As .glb, run $i:"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/export_answer" "$bench_dir/large.mqo" 2>/dev/null |
    sed 's/^/  /' || die "export_answer failed"
done
