#!/usr/bin/env bash
# glTF binary export benchmark: the large generated model (bench/gen_large_mesh.py) written as
# .glb from the command line (load + derive + write: darudu-cli export large.mqo --format glb)
# beside assimp's export of the same mesh from OBJ to .glb (assimp export large.obj out.glb
# -fglb2), in turns. Prints the best time of each, the triangles per second and the megabytes
# written per second. No target: the numbers are for comparison.
#
# Usage: bench/run_gltf_bench.sh [BUILD_FOLDER]
#   BUILD_FOLDER  where darudu-cli is (default build/, or DARUDU_BUILD)
#   BENCH_DIR     where the generated files live (default /tmp/bench); made when missing
#   RUNS          timed runs per program, the best counts (default 3)
# Exit status: 0 measured, 2 the comparison could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-${DARUDU_BUILD:-$repo/build}}
bench_dir=${BENCH_DIR:-/tmp/bench}
runs=${RUNS:-3}

# shellcheck source=bench_common.sh
. "$here/bench_common.sh"

requested=$build
build=$(cd "$requested" 2>/dev/null && pwd) || die "no build folder '$requested'"
cli=$build/darudu-cli
[ -x "$cli" ] || die "no darudu-cli in '$build' (build it first, or pass the build folder)"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive whole number"
command -v python3 >/dev/null || die "python3 is missing (scripts/install-deps.sh installs it)"
command -v assimp >/dev/null || die "assimp is missing (package 'assimp-utils'; scripts/install-deps.sh installs it)"

ensure_large_mesh
cd "$bench_dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Triangles of the mesh: the OBJ's faces, a polygon of n corners counting n - 2.
triangles=$(awk '$1 == "f" { t += NF - 3 } END { print t + 0 }' large.obj)

ours_best="" theirs_best="" ours_bytes=0 theirs_bytes=0
echo "== .glb export of the large model ($triangles triangles): darudu-cli against assimp =="
for ((i = 1; i <= runs; i++)); do
  t=$(measure "$cli" export "$bench_dir/large.mqo" -o "$scratch/ours.glb" --format glb)
  if [ "$t" = fail ]; then
    tail -n 5 "$scratch/err" >&2
    die "darudu-cli export --format glb failed"
  fi
  ours_bytes=$(stat -c %s "$scratch/ours.glb")
  echo "run $i: darudu-cli export large.mqo --format glb   ${t} s ($ours_bytes bytes)"
  if better "$t" "$ours_best"; then ours_best=$t; fi
  rm -f "$scratch/ours.glb"
  t=$(measure assimp export large.obj "$scratch/assimp.glb" -fglb2)
  if [ "$t" = fail ]; then
    tail -n 5 "$scratch/err" >&2
    die "assimp export failed"
  fi
  theirs_bytes=$(stat -c %s "$scratch/assimp.glb")
  echo "run $i: assimp export large.obj out.glb -fglb2      ${t} s ($theirs_bytes bytes)"
  if better "$t" "$theirs_best"; then theirs_best=$t; fi
  rm -f "$scratch/assimp.glb"
done

awk -v ours="$ours_best" -v theirs="$theirs_best" -v tri="$triangles" -v ob="$ours_bytes" -v tb="$theirs_bytes" \
    -v runs="$runs" '
BEGIN {
  printf "\nbest of %d runs (load, convert and write):\n", runs
  printf "  darudu-cli  %8.3f s  %10.0f triangles/s  %7.1f MB/s written\n", ours, tri / ours, ob / 1e6 / ours
  printf "  assimp      %8.3f s  %10.0f triangles/s  %7.1f MB/s written\n", theirs, tri / theirs, tb / 1e6 / theirs
  printf "  time ratio darudu-cli/assimp: %.3f\n", ours / theirs
}'
