#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the given number of
# seconds (default 600), one after the other, at the lowest priority and in one process each,
# so that a shared machine stays usable. FUZZ_TARGETS picks some of them (default
# "trm mqo texture assimp"). Each run starts from the target's seed corpus in fuzz/corpus_* and
# grows its own in fuzz/out/corpus_*; its log is fuzz/out/<target>/fuzz-0.log, and a crashing
# input lands in fuzz/out/<target>/ (keep it in fuzz/regressions_*/).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-600}"
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDARUDU_BUILD_FUZZERS=ON -DDARUDU_BUILD_TESTS=OFF -DDARUDU_BUILD_BENCH=OFF
cmake --build build-fuzz -j2 --target fuzz_trm fuzz_mqo fuzz_texture fuzz_assimp
for target in ${FUZZ_TARGETS:-trm mqo texture assimp}; do
  work="$root/fuzz/out/corpus_$target"
  logs="$root/fuzz/out/$target"
  mkdir -p "$work" "$logs"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s (log: $logs/fuzz-0.log)"
  # -jobs=1 runs the fuzzer in a child process that writes fuzz-0.log in the current folder.
  (cd "$logs" && nice -n 19 "$root/build-fuzz/fuzz_$target" -jobs=1 -workers=1 \
     -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${dict[@]}" \
     -artifact_prefix="$logs/" "$work" "$root/fuzz/corpus_$target")
  grep -E "DONE|Done [0-9]+ runs|ERROR|SUMMARY" "$logs/fuzz-0.log" | tail -3
done
