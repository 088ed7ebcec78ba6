#!/usr/bin/env bash
# Times our Metasequoia import (darudu-cli info) against assimp's raw OBJ import of the same
# mesh, and checks the targets: our processor time (user + sys, both threads) at most half of
# assimp's, our peak memory at most 3.5 times the size of the .mqo file, and our import of the
# OBJ file itself (Assimp reads it, the rest is ours: parts, welding, smoothing) at most 1.3
# times the processor time of assimp's raw import of it.
#
# The three programs take turns, RUNS times; each turn gives one ratio per target, measured
# within the same few seconds, and the median of those ratios counts, so that a busy moment on
# a shared machine hurts both sides of a ratio alike.
#
# Usage: bench/run_import_bench.sh [path/to/darudu-cli]
#   DARUDU_CLI  the command line program, when not given as the argument (default build/darudu-cli)
#   BENCH_DIR   where the generated files live (default /tmp/bench); made when missing
#   RUNS        turns (default 7)
# Exit status: 0 every target met, 1 a target missed, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cli=${1:-${DARUDU_CLI:-$repo/build/darudu-cli}}
bench_dir=${BENCH_DIR:-/tmp/bench}
runs=${RUNS:-7}
cpu_ratio_target=0.5
memory_ratio_target=3.5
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

# Runs one command once; prints "wall_seconds peak_kib cpu_seconds". The wall time comes from
# the shell's microsecond clock, the peak resident size and the processor time from
# /usr/bin/time. (Replaces the wall-time-only measure of bench_common.sh.)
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

: >"$scratch/turns"
for ((i = 1; i <= runs; i++)); do
  read -r ow om oc <<<"$(measure "$cli" info large.mqo)"
  echo "turn $i: darudu-cli info large.mqo   wall ${ow} s, cpu ${oc} s, peak ${om} KiB"
  # assimp takes its options after the file name.
  read -r aw am ac <<<"$(measure assimp info large.obj -r)"
  echo "turn $i: assimp info large.obj -r    wall ${aw} s, cpu ${ac} s, peak ${am} KiB"
  read -r jw jm jc <<<"$(measure "$cli" info large.obj)"
  echo "turn $i: darudu-cli info large.obj   wall ${jw} s, cpu ${jc} s, peak ${jm} KiB"
  echo "$ow $om $oc $aw $am $ac $jw $jm $jc" >>"$scratch/turns"
done

awk -v bytes="$mqo_bytes" -v obj="$(stat -c %s large.obj)" -v runs="$runs" \
    -v ct="$cpu_ratio_target" -v mt="$memory_ratio_target" -v ot="$obj_ratio_target" '
function median(a, n,    i, j, t) {
  for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
  n++
  ow[n] = $1; oc[n] = $3; aw[n] = $4; ac[n] = $6; jw[n] = $7; jc[n] = $9
  cpu[n] = $6 > 0 ? $3 / $6 : 99; wall[n] = $1 / $4
  ocpu[n] = $6 > 0 ? $9 / $6 : 99; owall[n] = $7 / $4
  if ($2 > peak) peak = $2
  if ($5 > apeak) apeak = $5
  if ($8 > jpeak) jpeak = $8
}
END {
  mem_ratio = peak * 1024 / bytes
  printf "\nmedians of %d turns\n", n
  printf "  ours   (large.mqo, %.1f MB): wall %.3f s, cpu %.2f s, peak %.1f MB\n", bytes / 1e6, median(ow, n), median(oc, n), peak * 1024 / 1e6
  printf "  assimp (large.obj, %.1f MB): wall %.3f s, cpu %.2f s, peak %.1f MB\n", obj / 1e6, median(aw, n), median(ac, n), apeak * 1024 / 1e6
  printf "  ours   (large.obj through Assimp): wall %.3f s, cpu %.2f s, peak %.1f MB\n", median(jw, n), median(jc, n), jpeak * 1024 / 1e6
  c = median(cpu, n); w = median(wall, n); o = median(ocpu, n); ow2 = median(owall, n)
  printf "  .mqo processor time ours/assimp: %.3f  (target <= %s)  %s   [wall %.3f]\n", c, ct, c <= ct ? "met" : "MISSED", w
  printf "  peak memory / .mqo size:         %.3f  (target <= %s)  %s\n", mem_ratio, mt, mem_ratio <= mt ? "met" : "MISSED"
  printf "  .obj processor time ours/assimp: %.3f  (target <= %s)  %s   [wall %.3f]\n", o, ot, o <= ot ? "met" : "MISSED", ow2
  ok = c <= ct && mem_ratio <= mt && o <= ot
  print ok ? "every target met" : "target missed"
  exit ok ? 0 : 1
}' "$scratch/turns"
