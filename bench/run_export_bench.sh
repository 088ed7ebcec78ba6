#!/usr/bin/env bash
# Export benchmark. Two parts:
#  1. export_bench writes the large generated model, animated (a chain of its objects, two
#     animations of 61 frames), as .x, .mqa, .dae and .fbx and prints time and throughput of
#     each writer (a format whose writer fails is reported and skipped);
#  2. the COLLADA export of the static model from the command line (load + derive + write,
#     darudu-cli export large.mqo --format dae) against assimp's conversion of the same mesh
#     from OBJ (assimp export large.obj out.dae), in turns; target: ours at most 0.5 of assimp's
#     time.
#
# Usage: bench/run_export_bench.sh [BUILD_FOLDER]
#   BUILD_FOLDER  where darudu-cli and export_bench are (default build/, or DARUDU_BUILD)
#   BENCH_DIR     where the generated files live (default /tmp/bench); made when missing
#   RUNS          timed runs per program, the best counts (default 3)
# Exit status: 0 target met, 1 target missed, 2 the comparison could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-${DARUDU_BUILD:-$repo/build}}
bench_dir=${BENCH_DIR:-/tmp/bench}
runs=${RUNS:-3}
target=0.5

# shellcheck source=bench_common.sh
. "$here/bench_common.sh"

requested=$build
build=$(cd "$requested" 2>/dev/null && pwd) || die "no build folder '$requested'"
cli=$build/darudu-cli
tool=$build/export_bench
[ -x "$cli" ] || die "no darudu-cli in '$build' (build it first, or pass the build folder)"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive whole number"
command -v python3 >/dev/null || die "python3 is missing (scripts/install-deps.sh installs it)"

ensure_large_mesh
cd "$bench_dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- 1. every writer on the animated model ---------------------------------------------------
echo "== writers on the animated model (best of $runs) =="
if [ -x "$tool" ]; then
  # export_bench goes on past a failing writer and says so on standard error.
  "$tool" large.mqo "$scratch" "$runs" | awk '
    /^#/ { print "  " substr($0, 3); next }
    { printf "  %-11s %8.3f s  %8.1f MB  %s\n", $1, $2, $3 / 1e6, substr($0, index($0, "#") + 2) }' ||
    echo "  (a writer failed; see above)"
  rm -f "$scratch"/bench_*
else
  echo "  export_bench is not built in '$build'; skipped"
fi

# --- 2. COLLADA of the static model against assimp ------------------------------------------
echo
echo "== COLLADA export of the static model: darudu-cli against assimp =="
command -v assimp >/dev/null || die "assimp is missing (package 'assimp-utils'; scripts/install-deps.sh installs it)"

ours_best="" theirs_best=""
# The programs take turns, so a busy moment on a shared machine hurts both alike.
for ((i = 1; i <= runs; i++)); do
  t=$(measure "$cli" export large.mqo -o "$scratch/ours.dae" --format dae)
  if [ "$t" = fail ]; then
    echo "darudu-cli export --format dae failed:" >&2
    tail -n 5 "$scratch/err" >&2
    die "the COLLADA comparison cannot run"
  fi
  echo "run $i: darudu-cli export large.mqo --format dae   ${t} s ($(stat -c %s "$scratch/ours.dae") bytes)"
  if better "$t" "$ours_best"; then ours_best=$t; fi
  rm -f "$scratch/ours.dae"
  t=$(measure assimp export large.obj "$scratch/assimp.dae")
  if [ "$t" = fail ]; then
    tail -n 5 "$scratch/err" >&2
    die "assimp export failed"
  fi
  echo "run $i: assimp export large.obj out.dae              ${t} s ($(stat -c %s "$scratch/assimp.dae") bytes)"
  if better "$t" "$theirs_best"; then theirs_best=$t; fi
  rm -f "$scratch/assimp.dae"
done

awk -v ours="$ours_best" -v theirs="$theirs_best" -v runs="$runs" -v tt="$target" '
BEGIN {
  ratio = ours / theirs
  printf "\nbest of %d runs: ours %.3f s, assimp %.3f s\n", runs, ours, theirs
  printf "time ratio ours/assimp: %.3f  (target <= %s)  %s\n", ratio, tt, ratio <= tt ? "met" : "MISSED"
  exit ratio <= tt ? 0 : 1
}'
