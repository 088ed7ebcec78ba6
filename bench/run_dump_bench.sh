#!/usr/bin/env bash
# Peak memory of darudu-cli dump against the size of what it prints: a chain of parts with two
# animations (bench/chain_project.cpp), at several sizes. The report is written as it is made,
# so the peak should follow the scene (its frame records), not the text.
#
# Usage: bench/run_dump_bench.sh [BUILD_FOLDER]     (needs darudu-cli and chain_project there)
#   BENCH_DIR  where the projects are written (default /tmp/bench)
#   SIZES      "PARTSxFRAMES ..." (default "1000x600 4000x600")
#   OLD_CLI    another darudu-cli to measure beside it (e.g. an older build)
# Prints, per size and program: output bytes, peak resident KiB, peak / output and the wall
# time; the line "load" is darudu-cli info on the same project, the peak of loading it alone.
# Exit status: 0 done, 2 the bench could not run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build}
bench_dir=${BENCH_DIR:-/tmp/bench}
sizes=${SIZES:-1000x600 4000x600}
old=${OLD_CLI:-}

# shellcheck source=bench_common.sh
. "$here/bench_common.sh"

[ -x "$build/darudu-cli" ] || die "no darudu-cli in '$build'"
[ -x "$build/chain_project" ] || die "no chain_project in '$build' (build the target chain_project)"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (package 'time')"
mkdir -p "$bench_dir"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf "%-12s %-8s %14s %12s %12s %8s\n" size program output_bytes peak_KiB peak/output wall_s
for size in $sizes; do
  parts=${size%x*}
  frames=${size#*x}
  project=$bench_dir/chain_${parts}x$frames.trm
  [ -s "$project" ] || "$build/chain_project" "$project" "$parts" "$frames" || die "writing $project failed"
  for program in load new ${old:+old}; do
    cli=$build/darudu-cli
    [ "$program" = old ] && cli=$old
    command=dump
    [ "$program" = load ] && command=info
    start=$EPOCHREALTIME
    bytes=$( (/usr/bin/time -f "%M" -o "$scratch/rss" "$cli" $command "$project" || echo fail >&2) | wc -c)
    end=$EPOCHREALTIME
    peak=$(tail -n 1 "$scratch/rss")
    awk -v s="$size" -v p="$program" -v b="$bytes" -v m="$peak" -v t0="$start" -v t1="$end" \
      'BEGIN { printf "%-12s %-8s %14d %12d %12.3f %8.2f\n", s, p, b, m, m * 1024 / b, t1 - t0 }'
  done
done
