# What the benchmark scripts share; sourced by them, not run. Expects `here` (this folder),
# `bench_dir` and, for measure, `scratch` to be set by the script.

die() { echo "error: $*" >&2; exit 2; }

# The generated mesh (bench/gen_large_mesh.py) in $bench_dir, made when any of its files is
# missing or empty.
ensure_large_mesh() {
  if [ ! -s "$bench_dir/large.mqo" ] || [ ! -s "$bench_dir/large.obj" ] || [ ! -s "$bench_dir/large.mtl" ]; then
    python3 "$here/gen_large_mesh.py" --out "$bench_dir" || die "generating the mesh failed"
  fi
}

# Runs one command once and prints its wall time in seconds (the shell's microsecond clock);
# prints "fail" when it fails, its standard error kept in $scratch/err.
measure() {
  local start end
  start=$EPOCHREALTIME
  if ! "$@" >/dev/null 2>"$scratch/err"; then
    echo fail
    return
  fi
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

# True when time $1 beats the best so far, $2 (empty: nothing measured yet).
better() { [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
