#!/usr/bin/env bash
# Times the import of a flat disc whose centre vertex is shared by every triangle (smoothing's
# worst case) with darudu-cli info against assimp info (default post-processing, which makes
# smooth normals) on the same disc as OBJ, at several sizes.
#
# Usage: bench/run_fan_bench.sh [path/to/darudu-cli]
#   BENCH_DIR  where the generated discs live (default /tmp/bench); made when missing
#   RUNS       timed runs per program and size, the best counts (default 3)
#   FANS       the disc sizes in triangles (default "3000 30000 100000")
#   TILT=1     discs in a slanted plane (face normals that differ in their last bits)
# Prints wall and processor time (user + sys) of each, the ratio ours/assimp and our processor
# time per thousand triangles. Exit status: 0 done, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
cli=${1:-${DARUDU_CLI:-$repo/build/darudu-cli}}
bench_dir=${BENCH_DIR:-/tmp/bench}
runs=${RUNS:-3}
fans=${FANS:-3000 30000 100000}
tilt=${TILT:-0}

# shellcheck source=bench_common.sh
. "$here/bench_common.sh"

[ -x "$cli" ] || die "no darudu-cli at '$cli' (build it first, or pass its path)"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (package 'time')"
command -v assimp >/dev/null || die "assimp is missing (package 'assimp-utils')"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Prints "wall cpu" in seconds for one run of the command.
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f "%U %S" -o "$scratch/t" "$@" >/dev/null 2>"$scratch/err" || {
    echo "error: '$*' failed:" >&2
    tail -n 5 "$scratch/err" >&2
    exit 2
  }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.3f %.3f\n", e - s, $1 + $2 }' "$scratch/t"
}

printf "%-10s %-10s %10s %10s %12s\n" triangles program wall_s cpu_s cpu_ms/1k
for n in $fans; do
  name=fan_$n
  flag=
  if [ "$tilt" = 1 ]; then name=${name}_tilt; flag=--tilt; fi
  if [ ! -s "$bench_dir/$name.mqo" ] || [ ! -s "$bench_dir/$name.obj" ]; then
    python3 "$here/gen_fan.py" --out "$bench_dir" --triangles "$n" $flag >/dev/null || die "generating $name failed"
  fi
  ow="" oc="" aw="" ac=""
  for ((i = 1; i <= runs; i++)); do
    read -r w c < <(timed "$cli" info "$bench_dir/$name.mqo")
    if better "$w" "$ow"; then ow=$w; fi
    if better "$c" "$oc"; then oc=$c; fi
    read -r w c < <(timed assimp info "$bench_dir/$name.obj")
    if better "$w" "$aw"; then aw=$w; fi
    if better "$c" "$ac"; then ac=$c; fi
  done
  per() { awk -v t="$1" -v n="$n" 'BEGIN { printf "%.3f", 1e6 * t / n }'; }
  printf "%-10s %-10s %10s %10s %12s\n" "$n" darudu "$ow" "$oc" "$(per "$oc")"
  printf "%-10s %-10s %10s %10s %12s\n" "$n" assimp "$aw" "$ac" "$(per "$ac")"
  awk -v a="$ow" -v b="$aw" -v c="$oc" -v d="$ac" 'BEGIN { printf "%-10s ratio ours/assimp: wall %.2f, cpu %s\n", "", a / b, (d > 0 ? sprintf("%.2f", c / d) : "n/a") }'
done
