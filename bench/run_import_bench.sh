#!/usr/bin/env bash
# Times our Metasequoia import (darudu-cli info) against assimp's raw OBJ import of the same
# mesh, and checks the targets: our time at most half of assimp's, our peak memory at most four
# times the size of the .mqo file, and our import of the OBJ file itself (Assimp reads it, the
# rest is ours: parts, welding, smoothing) at most 1.3 times assimp's raw import of it.
#
# Usage: bench/run_import_bench.sh [path/to/darudu-cli]
#   DARUDU_CLI  the command line program, when not given as the argument (default build/darudu-cli)
#   BENCH_DIR   where the generated files live (default /tmp/bench); made when missing
#   RUNS        timed runs per program, the best counts (default 3)
# Exit status: 0 every target met, 1 a target missed, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cli=${1:-${DARUDU_CLI:-$repo/build/darudu-cli}}
bench_dir=${BENCH_DIR:-/tmp/bench}
runs=${RUNS:-3}
time_ratio_target=0.5
memory_ratio_target=4
obj_ratio_target=1.3

# shellcheck source=bench_common.sh
. "$here/bench_common.sh"

[ -x "$cli" ] || die "no darudu-cli at '$cli' (build it first, or pass its path)"
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (package 'time'; scripts/install-deps.sh installs it)"
command -v assimp >/dev/null || die "assimp is missing (package 'assimp-utils'; scripts/install-deps.sh installs it)"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive whole number"

ensure_large_mesh
cd "$bench_dir"
mqo_bytes=$(stat -c %s large.mqo)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one command once; prints "seconds peak_kib". The wall time comes from the shell's
# microsecond clock, the peak resident size from /usr/bin/time. (Replaces the wall-time-only
# measure of bench_common.sh.)
measure() {
  local start end
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f "%M %U %S" -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/err"; then
    echo "error: '$*' failed:" >&2
    tail -n 20 "$scratch/err" >&2
    exit 2
  fi
  end=$EPOCHREALTIME
  tail -n 1 "$scratch/rss" | awk -v s="$start" -v e="$end" '{ printf "%.6f %d %.2f\n", e - s, $1, $2 + $3 }'
}

ours_best="" ours_peak=0 theirs_best="" theirs_peak=0 ours_cpu="" theirs_cpu="" obj_best="" obj_peak=0
# The two programs take turns, so a busy moment on a shared machine hurts both alike.
for ((i = 1; i <= runs; i++)); do
  result=$(measure "$cli" info large.mqo)
  read -r t m c <<<"$result"
  echo "run $i: darudu-cli info large.mqo     ${t} s, cpu ${c} s, peak ${m} KiB"
  if better "$t" "$ours_best"; then ours_best=$t; fi
  if better "$c" "$ours_cpu"; then ours_cpu=$c; fi
  if ((m > ours_peak)); then ours_peak=$m; fi
  # assimp takes its options after the file name.
  result=$(measure assimp info large.obj -r)
  read -r t m c <<<"$result"
  echo "run $i: assimp info large.obj -r      ${t} s, cpu ${c} s, peak ${m} KiB"
  if better "$t" "$theirs_best"; then theirs_best=$t; fi
  if better "$c" "$theirs_cpu"; then theirs_cpu=$c; fi
  if ((m > theirs_peak)); then theirs_peak=$m; fi
  result=$(measure "$cli" info large.obj)
  read -r t m c <<<"$result"
  echo "run $i: darudu-cli info large.obj     ${t} s, peak ${m} KiB"
  if better "$t" "$obj_best"; then obj_best=$t; fi
  if ((m > obj_peak)); then obj_peak=$m; fi
done

awk -v ours="$ours_best" -v theirs="$theirs_best" -v peak="$ours_peak" -v apeak="$theirs_peak" \
    -v obj_t="$obj_best" -v obj_peak="$obj_peak" -v ot="$obj_ratio_target" \
    -v bytes="$mqo_bytes" -v obj="$(stat -c %s large.obj)" -v runs="$runs" \
    -v tt="$time_ratio_target" -v mt="$memory_ratio_target" -v oc="$ours_cpu" -v tc="$theirs_cpu" '
BEGIN {
  time_ratio = ours / theirs
  mem_ratio = peak * 1024 / bytes
  printf "\nbest of %d runs\n", runs
  printf "  ours   (large.mqo, %.1f MB): %.3f s, peak %.1f MB\n", bytes / 1e6, ours, peak * 1024 / 1e6
  printf "  assimp (large.obj, %.1f MB): %.3f s, peak %.1f MB\n", obj / 1e6, theirs, apeak * 1024 / 1e6
  printf "  time ratio ours/assimp:  %.3f  (target <= %s)  %s\n", time_ratio, tt, time_ratio <= tt ? "met" : "MISSED"
  cpu_ratio = tc > 0 ? oc / tc : 0
  printf "  processor time (user + sys, best): ours %.2f s, assimp %.2f s, ratio %.3f  (target <= %s)  %s\n", oc, tc, cpu_ratio, tt, cpu_ratio <= tt ? "met" : "MISSED"
  printf "  peak memory / .mqo size: %.3f  (target <= %s)  %s\n", mem_ratio, mt, mem_ratio <= mt ? "met" : "MISSED"
  obj_ratio = obj_t / theirs
  printf "  ours   (large.obj through Assimp): %.3f s, peak %.1f MB\n", obj_t, obj_peak * 1024 / 1e6
  printf "  time ratio ours/assimp on the OBJ: %.3f  (target <= %s)  %s\n", obj_ratio, ot, obj_ratio <= ot ? "met" : "MISSED"
  ok = time_ratio <= tt && mem_ratio <= mt && cpu_ratio <= tt && obj_ratio <= ot
  print ok ? "every target met" : "target missed"
  exit ok ? 0 : 1
}'
